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

/** Top-left corner of a w × h control at `anchor` with margin m. */
export function placePopover(
  anchor: AnchorRect,
  size: { width: number; height: number },
  viewport: Viewport,
  placement: Placement = "below",
  m = 8,
): { top: number; left: number } {
  const { width: w, height: h } = size;
  const { width: W, height: H } = viewport;
  let top: number;
  if (placement === "above") {
    const roomAbove = anchor.top - m;
    const roomBelow = H - anchor.bottom - m;
    top = roomAbove >= h || roomAbove > roomBelow ? anchor.top - h - m : anchor.bottom + m;
    top = Math.min(Math.max(m, top), Math.max(m, H - h - m));
  } else {
    top = anchor.bottom + m;
    if (top + h > H - m) top = anchor.top - h - m;
    top = Math.max(m, top);
  }
  let left = anchor.left;
  if (left + w > W - m) left = W - w - m;
  left = Math.max(m, left);
  return { top, left };
}

/** A 1 × 1 anchor at a point (context menus, a click position). */
export function pointAnchor(x: number, y: number): AnchorRect {
  return { top: y, left: x, bottom: y + 1, right: x + 1 };
}
