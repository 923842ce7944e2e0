// The sidebar tree as the flat list of rows it draws: each open folder
// followed by its subfolders and then its direct projects, at any depth, and
// the root projects last. Only rows under open folders are listed, so the
// list's length is what the user can scroll through, not the library.

import { buildFolderTree, type FolderNode, type TreeFolder, type TreeProject } from "./folderTree";

export interface CountedProject extends TreeProject {
  taskCount?: number;
  doneCount?: number;
}

export type TreeItem<F extends TreeFolder, P extends CountedProject> =
  | { kind: "folder"; id: string; depth: number; folder: F; directProjects: number; done: number; total: number }
  | { kind: "project"; id: string; depth: number; project: P }
  /** The drop space under an open folder that holds nothing. */
  | { kind: "empty"; id: string; depth: number; folderId: string };

/** Projects by folder id (null for the root), each group in list order. */
export function projectsByFolder<P extends TreeProject>(projects: readonly P[]): Map<string | null, P[]> {
  const map = new Map<string | null, P[]>();
  for (const p of projects) {
    const key = p.folderId ?? null;
    const group = map.get(key);
    if (group) group.push(p);
    else map.set(key, [p]);
  }
  return map;
}

/**
 * The rows in drawing order. Projects whose folder is not live are not shown
 * (as before: they belong to no drawn group). `counts` gives a project's
 * done and total tasks.
 */
export function flattenTree<F extends TreeFolder, P extends CountedProject>(
  folders: readonly F[],
  projects: readonly P[],
  counts: (project: P) => { done: number; total: number },
): TreeItem<F, P>[] {
  const byFolder = projectsByFolder(projects);
  const out: TreeItem<F, P>[] = [];
  const walk = (node: FolderNode<F>) => {
    const f = node.folder;
    const direct = byFolder.get(f.id) ?? [];
    let done = 0;
    let total = 0;
    for (const p of direct) {
      const c = counts(p);
      done += c.done;
      total += c.total;
    }
    out.push({ kind: "folder", id: f.id, depth: node.depth, folder: f, directProjects: direct.length, done, total });
    if (!f.isOpen) return;
    if (node.children.length + direct.length === 0) {
      out.push({ kind: "empty", id: `${f.id}:empty`, depth: node.depth + 1, folderId: f.id });
      return;
    }
    for (const child of node.children) walk(child);
    for (const p of direct) out.push({ kind: "project", id: p.id, depth: node.depth + 1, project: p });
  };
  for (const node of buildFolderTree(folders)) walk(node);
  for (const p of byFolder.get(null) ?? []) out.push({ kind: "project", id: p.id, depth: 0, project: p });
  return out;
}

/** The index of the row's parent folder, or -1 at the top level. */
export function parentIndex(items: readonly { depth: number; kind: string }[], index: number): number {
  const depth = items[index]?.depth ?? 0;
  for (let i = index - 1; i >= 0; i--) if (items[i]!.kind === "folder" && items[i]!.depth < depth) return i;
  return -1;
}
