// Moving through the sidebar tree with the keyboard, as a tree widget does:
// Up and Down step through the rows drawn, Home and End jump to the ends,
// Right opens a closed folder or steps into an open one, Left closes an open
// folder or steps out to the parent. Only the focused row is in the tab order.

import { parentIndex } from "./treeItems";

interface KeyedRow {
  kind: "folder" | "project" | "empty";
  depth: number;
  id: string;
  folder?: { isOpen?: boolean };
}

export type TreeKeyResult = { focus: number } | { toggle: string } | null;

const focusable = (row: KeyedRow | undefined) => row !== undefined && row.kind !== "empty";

function step(rows: readonly KeyedRow[], from: number, by: 1 | -1): number {
  for (let i = from + by; i >= 0 && i < rows.length; i += by) if (focusable(rows[i])) return i;
  return from;
}

/** What a key does on the row at `index`; null when the key is not the tree's. */
export function treeKey(rows: readonly KeyedRow[], index: number, key: string): TreeKeyResult {
  const row = rows[index];
  if (!row) return null;
  switch (key) {
    case "ArrowDown":
      return { focus: step(rows, index, 1) };
    case "ArrowUp":
      return { focus: step(rows, index, -1) };
    case "Home":
      return { focus: step(rows, -1, 1) };
    case "End":
      return { focus: step(rows, rows.length, -1) };
    case "ArrowRight":
      if (row.kind !== "folder") return null;
      if (!row.folder?.isOpen) return { toggle: row.id };
      return focusable(rows[index + 1]) && rows[index + 1]!.depth > row.depth ? { focus: index + 1 } : { focus: index };
    case "ArrowLeft": {
      if (row.kind === "folder" && row.folder?.isOpen) return { toggle: row.id };
      const parent = parentIndex(rows, index);
      return { focus: parent < 0 ? index : parent };
    }
    default:
      return null;
  }
}
