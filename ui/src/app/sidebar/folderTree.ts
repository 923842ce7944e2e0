// Functions on the live folder list. Stored data may hold cycles or parents
// that name no live folder (only possible through remote data); none of these
// functions loops on them.

export interface TreeFolder {
  id: string;
  name: string;
  parentId: string | null;
  isOpen?: boolean;
}

export interface TreeProject {
  id: string;
  folderId?: string | null;
}

export interface FolderNode<F extends TreeFolder = TreeFolder> {
  folder: F;
  depth: number;
  children: FolderNode<F>[];
}

export const MAX_FOLDER_DEPTH = 5;

function childrenByParent<F extends TreeFolder>(folders: readonly F[]): Map<string | null, F[]> {
  const map = new Map<string | null, F[]>();
  for (const f of folders) {
    const key = f.parentId ?? null;
    const list = map.get(key);
    if (list) list.push(f);
    else map.set(key, [f]);
  }
  return map;
}

/** Ids of every folder below `folderId`, at any depth, each once. */
export function descendantFolderIds(folders: readonly TreeFolder[], folderId: string): string[] {
  const children = childrenByParent(folders);
  const seen = new Set<string>([folderId]);
  const out: string[] = [];
  const queue = [folderId];
  while (queue.length) {
    for (const child of children.get(queue.shift()!) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      out.push(child.id);
      queue.push(child.id);
    }
  }
  return out;
}

/**
 * The folder's ancestors, top-level first. Stops after an id that names no
 * live folder (that id is still included) and before an id already collected.
 */
export function ancestorFolderIds(folders: readonly TreeFolder[], folderId: string): string[] {
  const byId = new Map(folders.map((f) => [f.id, f]));
  const out: string[] = [];
  const seen = new Set<string>([folderId]);
  let parent = byId.get(folderId)?.parentId ?? null;
  while (parent !== null && !seen.has(parent)) {
    out.push(parent);
    seen.add(parent);
    const next = byId.get(parent);
    if (!next) break;
    parent = next.parentId ?? null;
  }
  return out.reverse();
}

export function folderDepth(folders: readonly TreeFolder[], folderId: string): number {
  return ancestorFolderIds(folders, folderId).length;
}

/** True when a folder placed inside `parentId` would have five or more ancestors. */
export function isAtMaxFolderDepth(folders: readonly TreeFolder[], parentId: string | null): boolean {
  if (parentId === null) return false;
  return folderDepth(folders, parentId) + 1 >= MAX_FOLDER_DEPTH;
}

/** Null when the move is allowed, else the reason it is refused. */
export function assertNoFolderCycle(folders: readonly TreeFolder[], folderId: string, newParentId: string | null): string | null {
  if (newParentId === null) return null;
  if (newParentId === folderId) return "Cannot move a folder into itself";
  if (descendantFolderIds(folders, folderId).includes(newParentId)) return "Cannot move a folder into its own descendant";
  return null;
}

/** Nested nodes, top level first; a folder whose parent is not live counts as top-level; siblings keep list order. */
export function buildFolderTree<F extends TreeFolder>(folders: readonly F[]): FolderNode<F>[] {
  const ids = new Set(folders.map((f) => f.id));
  const children = childrenByParent(folders);
  const placed = new Set<string>();
  const build = (f: F, depth: number): FolderNode<F> => {
    placed.add(f.id);
    const kids = (children.get(f.id) ?? []).filter((c) => !placed.has(c.id));
    return { folder: f, depth, children: kids.map((c) => build(c, depth + 1)) };
  };
  return folders.filter((f) => f.parentId === null || !ids.has(f.parentId)).map((f) => build(f, 0));
}

/** The tree's folders depth first, each with its depth. */
export function flattenFolderTree<F extends TreeFolder>(nodes: readonly FolderNode<F>[]): { folder: F; depth: number }[] {
  const out: { folder: F; depth: number }[] = [];
  const walk = (list: readonly FolderNode<F>[]) => {
    for (const n of list) {
      out.push({ folder: n.folder, depth: n.depth });
      walk(n.children);
    }
  };
  walk(nodes);
  return out;
}

export function folderContentCounts(
  folders: readonly TreeFolder[],
  projects: readonly TreeProject[],
  folderId: string,
): { projectCount: number; subfolderCount: number } {
  const below = descendantFolderIds(folders, folderId);
  const inside = new Set([folderId, ...below]);
  return {
    projectCount: projects.filter((p) => p.folderId != null && inside.has(p.folderId)).length,
    subfolderCount: below.length,
  };
}
