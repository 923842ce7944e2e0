import type { EditorState, Transaction } from "@tiptap/pm/state";
import { TableMap } from "@tiptap/pm/tables";

const MIN_COLUMN = 24;

/**
 * Column widths that fill `available` pixels: the current widths scaled to
 * the target (equal shares when none is known), rounded, at least 24 each,
 * the last column taking the remainder.
 */
export function fitColumnWidths(current: readonly number[], available: number): number[] {
  const count = current.length;
  if (!count) return [];
  const target = Math.max(MIN_COLUMN * count, available - 2);
  const sum = current.reduce((a, b) => a + (b > 0 ? b : 0), 0);
  const widths = current.map((w) => Math.max(MIN_COLUMN, Math.round(sum > 0 ? ((w > 0 ? w : 0) / sum) * target : target / count)));
  const rest = widths.slice(0, -1).reduce((a, b) => a + b, 0);
  widths[count - 1] = Math.max(MIN_COLUMN, target - rest);
  return widths;
}

/** Writes the widths into every cell's `colwidth`, one entry per covered column. */
export function setTableColumnWidths(state: EditorState, dispatch: (tr: Transaction) => void, tablePos: number, widths: readonly number[]): boolean {
  const table = state.doc.nodeAt(tablePos);
  if (!table || table.type.name !== "table") return false;
  const map = TableMap.get(table);
  const tr = state.tr;
  const seen = new Set<number>();
  for (const cellPos of map.map) {
    if (seen.has(cellPos)) continue;
    seen.add(cellPos);
    const rect = map.findCell(cellPos);
    const cell = table.nodeAt(cellPos);
    if (!cell) continue;
    tr.setNodeMarkup(tablePos + 1 + cellPos, undefined, { ...cell.attrs, colwidth: widths.slice(rect.left, rect.right) });
  }
  dispatch(tr);
  return true;
}
