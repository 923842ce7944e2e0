import type { EditorState, Transaction } from "@tiptap/pm/state";
import { CellSelection, selectedRect } from "@tiptap/pm/tables";
import type { BorderSide, BorderStyle } from "../schema/tableCells";

export type BorderMode = "outline" | "each";

/**
 * Sets borders on the selected cells (or the caret's cell) and matches the
 * facing sides of the neighbours outside the rectangle, in one step. A cell
 * spanning several positions is written once.
 */
export function applyCellBorders(state: EditorState, dispatch: (tr: Transaction) => void, value: BorderStyle | null, mode: BorderMode): boolean {
  let rect;
  try {
    rect = selectedRect(state);
  } catch {
    return false;
  }
  const { map, tableStart, top, bottom, left, right } = rect;
  const changes = new Map<number, Partial<Record<BorderSide, BorderStyle | null>>>();
  const set = (row: number, col: number, side: BorderSide) => {
    if (row < 0 || col < 0 || row >= map.height || col >= map.width) return;
    const pos = map.map[row * map.width + col]!;
    changes.set(pos, { ...changes.get(pos), [side]: value });
  };
  for (let row = top; row < bottom; row++) {
    for (let col = left; col < right; col++) {
      if (mode === "each" || row === top) set(row, col, "borderTop");
      if (mode === "each" || row === bottom - 1) set(row, col, "borderBottom");
      if (mode === "each" || col === left) set(row, col, "borderLeft");
      if (mode === "each" || col === right - 1) set(row, col, "borderRight");
    }
  }
  for (let col = left; col < right; col++) {
    set(top - 1, col, "borderBottom");
    set(bottom, col, "borderTop");
  }
  for (let row = top; row < bottom; row++) {
    set(row, left - 1, "borderRight");
    set(row, right, "borderLeft");
  }
  const tr = state.tr;
  for (const [pos, attrs] of changes) {
    const cell = tr.doc.nodeAt(tableStart + pos);
    if (cell) tr.setNodeMarkup(tableStart + pos, undefined, { ...cell.attrs, ...attrs });
  }
  dispatch(tr);
  return true;
}

/** Sets the fill of the selected cells (or the caret's cell); null clears it. */
export function applyCellFill(state: EditorState, dispatch: (tr: Transaction) => void, color: string | null): boolean {
  const tr = state.tr;
  const selection = state.selection;
  if (selection instanceof CellSelection) {
    selection.forEachCell((cell, pos) => {
      tr.setNodeMarkup(pos, undefined, { ...cell.attrs, backgroundColor: color });
    });
  } else {
    let rect;
    try {
      rect = selectedRect(state);
    } catch {
      return false;
    }
    const pos = rect.tableStart + rect.map.map[rect.top * rect.map.width + rect.left]!;
    const cell = state.doc.nodeAt(pos);
    if (!cell) return false;
    tr.setNodeMarkup(pos, undefined, { ...cell.attrs, backgroundColor: color });
  }
  dispatch(tr);
  return true;
}
