import { assertNoFolderCycle, type TreeFolder, type TreeProject } from "./folderTree";

export type DropZone = "before" | "after" | "into";
export type RecordKind = "folder" | "project";

export interface DropIntent {
  zone: DropZone;
  targetId: string;
  targetKind: RecordKind;
}

export interface DropResult {
  kind: RecordKind;
  id: string;
  newParentId: string | null;
  /** The sibling group's ids in their new order, the dragged record included. */
  order: string[];
}

/** The zone for a pointer at relative height r in a row (0 top, 1 bottom). */
export function zoneForRow(kind: RecordKind, relativeY: number): DropZone {
  const r = Number.isFinite(relativeY) ? Math.min(1, Math.max(0, relativeY)) : 0;
  if (kind === "project") return r < 0.5 ? "before" : "after";
  if (r < 0.25) return "before";
  if (r > 0.75) return "after";
  return "into";
}

/**
 * Over the root area: after the last item of the root level (the top-level
 * folders, then the root projects, daily notes included), the dragged record
 * left out; no intent when that level is empty.
 */
export function rootIntent(
  folders: readonly TreeFolder[],
  projects: readonly TreeProject[],
  draggedId: string,
): DropIntent | null {
  const level: { id: string; kind: RecordKind }[] = [
    ...folders.filter((f) => f.parentId === null).map((f) => ({ id: f.id, kind: "folder" as const })),
    ...projects.filter((p) => (p.folderId ?? null) === null).map((p) => ({ id: p.id, kind: "project" as const })),
  ].filter((item) => item.id !== draggedId);
  const last = level.at(-1);
  return last ? { zone: "after", targetId: last.id, targetKind: last.kind } : null;
}

/** Where a drop lands, or null when it does nothing. */
export function resolveDrop(
  folders: readonly TreeFolder[],
  projects: readonly TreeProject[],
  draggedId: string,
  intent: DropIntent | null,
): DropResult | null {
  if (!intent || intent.targetId === draggedId) return null;
  const draggedFolder = folders.find((f) => f.id === draggedId);
  const draggedProject = draggedFolder ? undefined : projects.find((p) => p.id === draggedId);
  if (!draggedFolder && !draggedProject) return null;
  const kind: RecordKind = draggedFolder ? "folder" : "project";

  const targetFolder = intent.targetKind === "folder" ? folders.find((f) => f.id === intent.targetId) : undefined;
  const targetProject = intent.targetKind === "project" ? projects.find((p) => p.id === intent.targetId) : undefined;
  if (!targetFolder && !targetProject) return null;

  let newParentId: string | null;
  if (intent.zone === "into") newParentId = intent.targetId;
  else newParentId = targetFolder ? (targetFolder.parentId ?? null) : (targetProject!.folderId ?? null);

  if (kind === "folder" && (newParentId === draggedId || assertNoFolderCycle(folders, draggedId, newParentId) !== null)) {
    return null;
  }

  const group =
    kind === "folder"
      ? folders.filter((f) => (f.parentId ?? null) === newParentId && f.id !== draggedId).map((f) => f.id)
      : projects.filter((p) => (p.folderId ?? null) === newParentId && p.id !== draggedId).map((p) => p.id);

  const at = group.indexOf(intent.targetId);
  if (intent.zone === "into" || intent.targetKind !== kind || at < 0) group.push(draggedId);
  else group.splice(intent.zone === "before" ? at : at + 1, 0, draggedId);
  return { kind, id: draggedId, newParentId, order: group };
}
