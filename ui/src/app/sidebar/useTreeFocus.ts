import { useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent, type RefObject } from "react";
import { storeActions } from "../../shell/actions";
import { treeKey } from "./treeKeys";

interface Row {
  kind: "folder" | "project" | "empty";
  id: string;
  depth: number;
  folder?: { isOpen?: boolean };
}

export interface TreeFocus {
  /** The one row in the tab order. */
  tabId: string | null;
  /** Rows the list keeps drawn wherever the scroll is: the tab stop, so focus is never dropped with its row. */
  pinned: number[];
  onKeyDown: (e: KeyboardEvent) => void;
  onFocus: (e: FocusEvent) => void;
}

const rowOf = (target: EventTarget | null) => (target instanceof HTMLElement ? target.closest<HTMLElement>("[data-tree-row]") : null);

/**
 * Keyboard focus in the drawn-on-demand tree: arrow keys move it row by row
 * (scrolling the row into view and drawing it first when it was far away);
 * `fallbackId` (the active project) is the tab stop until a row is focused.
 */
export function useTreeFocus(
  rows: readonly Row[],
  fallbackId: string | null,
  container: RefObject<HTMLElement | null>,
  scrollToIndex: (index: number) => void,
): TreeFocus {
  const [focusId, setFocusId] = useState<string | null>(null);
  const pendingFocus = useRef<string | null>(null);
  const indexOf = useMemo(() => new Map(rows.map((r, i) => [r.id, i])), [rows]);

  const tabId =
    focusId !== null && indexOf.has(focusId)
      ? focusId
      : fallbackId !== null && indexOf.has(fallbackId)
        ? fallbackId
        : (rows.find((r) => r.kind !== "empty")?.id ?? null);
  const tabIndex = tabId === null ? undefined : indexOf.get(tabId);

  const drawnRow = (id: string) => container.current?.querySelector<HTMLElement>(`[data-tree-row][data-id="${CSS.escape(id)}"]`);

  // A row that was not drawn is drawn by the render that follows the move
  // (it becomes the pinned tab stop); focus it then.
  useLayoutEffect(() => {
    const id = pendingFocus.current;
    if (id === null) return;
    pendingFocus.current = null;
    drawnRow(id)?.focus({ preventScroll: true });
  });

  return {
    tabId,
    pinned: tabIndex === undefined ? [] : [tabIndex],
    onKeyDown: (e) => {
      const row = rowOf(e.target);
      if (!row || e.target !== row || e.altKey || e.ctrlKey || e.metaKey) return;
      const index = indexOf.get(row.dataset.id ?? "");
      if (index === undefined) return;
      const result = treeKey(rows, index, e.key);
      if (!result) return;
      e.preventDefault();
      if ("toggle" in result) {
        void storeActions.toggleFolder(result.toggle);
        return;
      }
      if (result.focus === index) return;
      const next = rows[result.focus]!;
      setFocusId(next.id);
      scrollToIndex(result.focus);
      const drawn = drawnRow(next.id);
      if (drawn) drawn.focus({ preventScroll: true });
      else pendingFocus.current = next.id;
    },
    onFocus: (e) => {
      const id = rowOf(e.target)?.dataset.id;
      if (id && id !== focusId) setFocusId(id);
    },
  };
}
