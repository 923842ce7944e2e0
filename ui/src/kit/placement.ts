// Where a control opens next to its anchor, kept inside the window.

export interface AnchorRect {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

export type Placement = "below" | "above";

export interface Viewport {
  width: number;
  height: number;
}

/**
 * Top-left corner of a w × h control at `anchor`, `m` away from it and at
 * least `edge` inside the window (a menu opens right at the pointer, yet
 * keeps off the window's border).
 */
export function placePopover(
  anchor: AnchorRect,
  size: { width: number; height: number },
  viewport: Viewport,
  placement: Placement = "below",
  m = 8,
  edge = m,
): { top: number; left: number } {
  const { width: w, height: h } = size;
  const { width: W, height: H } = viewport;
  let top: number;
  if (placement === "above") {
    const roomAbove = anchor.top - m;
    const roomBelow = H - anchor.bottom - m;
    top = roomAbove >= h || roomAbove > roomBelow ? anchor.top - h - m : anchor.bottom + m;
    top = Math.min(Math.max(edge, top), Math.max(edge, H - h - edge));
  } else {
    top = anchor.bottom + m;
    if (top + h > H - edge) top = anchor.top - h - m;
    top = Math.max(edge, top);
  }
  let left = anchor.left;
  if (left + w > W - edge) left = W - w - edge;
  left = Math.max(edge, left);
  return { top, left };
}

/** A 1 × 1 anchor at a point (context menus, a click position). */
export function pointAnchor(x: number, y: number): AnchorRect {
  return { top: y, left: x, bottom: y + 1, right: x + 1 };
}
