import { descendantFolderIds, type TreeFolder, type TreeProject } from "./folderTree";
import type { DropIntent, RecordKind } from "./resolveDrop";
import { rootIntent, zoneForRow } from "./resolveDrop";

export interface RowBox {
  id: string;
  kind: RecordKind;
  top: number;
  height: number;
}

/**
 * The drop intent for a pointer at height `y`. Only the vertical position
 * counts: the first row (other than the dragged record's) containing y is
 * the target; none means the root area.
 */
export function intentAt(
  rows: readonly RowBox[],
  y: number,
  draggedId: string,
  folders: readonly TreeFolder[],
  projects: readonly TreeProject[],
): DropIntent | null {
  const own = rows.find((r) => r.id === draggedId);
  if (own && y >= own.top && y < own.top + own.height) return null;
  const row = rows.find((r) => r.id !== draggedId && y >= r.top && y < r.top + r.height);
  if (!row) return rootIntent(folders, projects, draggedId);
  if (folders.some((f) => f.id === draggedId)) {
    // Nothing inside the dragged folder's own subtree can receive it.
    const inside = new Set([draggedId, ...descendantFolderIds(folders, draggedId)]);
    if (row.kind === "folder" && inside.has(row.id)) return null;
    const project = row.kind === "project" ? projects.find((p) => p.id === row.id) : undefined;
    if (project?.folderId && inside.has(project.folderId)) return null;
  }
  const r = row.height > 0 ? (y - row.top) / row.height : 0;
  return { zone: zoneForRow(row.kind, r), targetId: row.id, targetKind: row.kind };
}

export function sameIntent(a: DropIntent | null, b: DropIntent | null): boolean {
  return a === b || (!!a && !!b && a.zone === b.zone && a.targetId === b.targetId && a.targetKind === b.targetKind);
}

/** The rows drawn in the tree, read from the page. */
export function measureRows(container: HTMLElement | null): RowBox[] {
  if (!container) return [];
  return Array.from(container.querySelectorAll<HTMLElement>("[data-tree-row]")).map((el) => {
    const rect = el.getBoundingClientRect();
    return { id: el.dataset.id!, kind: el.dataset.kind as RecordKind, top: rect.top, height: rect.height };
  });
}
