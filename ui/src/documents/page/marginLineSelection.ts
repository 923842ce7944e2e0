import type { EditorView } from "@tiptap/pm/view";
import { TextSelection } from "@tiptap/pm/state";

export const MARGIN_WIDTH = 48;
const SLACK = 2;
const DRAG_SLOP = 5;

export interface MarginClick {
  /** Distance from the scroll area's left edge. */
  offsetX: number;
  target: Element;
  /** How far the pointer moved between press and release. */
  moved: number;
  hasSelection: boolean;
  narrow: boolean;
}

/**
 * Whether a click is a line selection in the margin: in the leftmost 48 px,
 * not on a checklist box, in a table or on a task highlight, not the end of
 * a drag that selected text, and not on a narrow window.
 */
export function isMarginLineClick({ offsetX, target, moved, hasSelection, narrow }: MarginClick): boolean {
  if (narrow || offsetX < 0 || offsetX >= MARGIN_WIDTH) return false;
  if (target.closest("input[type=checkbox], label, table, mark.task-highlight")) return false;
  return !(moved > DRAG_SLOP && hasSelection);
}

/**
 * Whether the position's screen box spans the height y (± 2 px). At a wrap
 * the position is both the end of one line and the start of the next, so
 * both of its sides are asked; otherwise a line broken inside a word would
 * lose its last character.
 */
function spansY(view: EditorView, pos: number, y: number): boolean {
  try {
    for (const side of [1, -1]) {
      const box = view.coordsAtPos(pos, side);
      if (box.top - SLACK <= y && box.bottom + SLACK >= y) return true;
    }
    return false;
  } catch {
    return false;
  }
}

/**
 * The range of the visual line at height y inside the textblock that holds
 * it: bisection for the first and last positions whose box spans y.
 */
export function lineRangeAt(view: EditorView, x: number, y: number, wholeBlock: boolean): { from: number; to: number } | null {
  const hit = view.posAtCoords({ left: x, top: y });
  if (!hit) return null;
  const $pos = view.state.doc.resolve(hit.pos);
  if (!$pos.parent.isTextblock) return null;
  const start = $pos.start();
  const end = $pos.end();
  if (wholeBlock || start === end) return { from: start, to: end };
  const isAbove = (pos: number) => {
    const box = view.coordsAtPos(pos);
    return box.bottom + SLACK < y;
  };
  let lo = start;
  let hi = end;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (isAbove(mid)) lo = mid + 1;
    else hi = mid;
  }
  const first = lo;
  lo = first;
  hi = end;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (spansY(view, mid, y)) lo = mid;
    else hi = mid - 1;
  }
  let to = Math.max(first, lo);
  // A line that wraps at a space ends at its last word, as pinning it as a task expects.
  while (to > first && to < end && view.state.doc.textBetween(to - 1, to) === " ") to--;
  return { from: first, to };
}

/** Selects the line at the click's height; returns false to leave the click alone. */
export function selectLineAt(view: EditorView, x: number, y: number, wholeBlock: boolean): boolean {
  const range = lineRangeAt(view, x, y, wholeBlock);
  if (!range) return false;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, range.from, range.to)));
  view.focus();
  return true;
}
