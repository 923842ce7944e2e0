import type { MirrorFolder, MirrorProject } from "../../store";

export interface MoveTarget {
  id: string;
  name: string;
  folderName: string | null;
}

const kindOf = (p: MirrorProject) => (p.kind === "canvas" ? "canvas" : "text");

/** The other live projects of the same kind, in store order, with their folder's name. */
export function sameKindTargets(projects: readonly MirrorProject[], folders: readonly MirrorFolder[], sourceId: string): MoveTarget[] {
  const source = projects.find((p) => p.id === sourceId);
  if (!source) return [];
  const folderName = new Map(folders.map((f) => [f.id, f.name]));
  return projects
    .filter((p) => p.id !== sourceId && kindOf(p) === kindOf(source))
    .map((p) => ({ id: p.id, name: p.name, folderName: p.folderId ? (folderName.get(p.folderId) ?? null) : null }));
}
