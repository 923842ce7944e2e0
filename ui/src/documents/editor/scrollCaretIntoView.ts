import type { EditorView } from "@tiptap/pm/view";

/** The nearest ancestor that scrolls vertically, or null for the window. */
export function scrollParent(el: HTMLElement | null): HTMLElement | null {
  for (let node = el?.parentElement ?? null; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if ((overflowY === "auto" || overflowY === "scroll") && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

/**
 * Brings the caret into the comfortable band of its scroll container: at
 * least 30 % of the height above the bottom edge and 15 % below the top.
 */
export function scrollCaretIntoView(view: EditorView): void {
  let caret: { top: number; bottom: number };
  try {
    caret = view.coordsAtPos(view.state.selection.head);
  } catch {
    return;
  }
  const container = scrollParent(view.dom as HTMLElement);
  const box = container ? container.getBoundingClientRect() : { top: 0, bottom: window.innerHeight, height: window.innerHeight };
  const height = box.bottom - box.top;
  const below = box.bottom - caret.bottom;
  const above = caret.top - box.top;
  let delta = 0;
  if (below < height * 0.3) delta = height * 0.3 - below;
  else if (above < height * 0.15) delta = -(height * 0.15 - above);
  if (!delta) return;
  (container ?? window).scrollBy({ top: delta, behavior: "smooth" });
}
