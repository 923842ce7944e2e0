// The sidebar's dialogs are opened from many places (the tree's menus, the
// create buttons, the empty state, the dashboard); one small state says which
// is open.

export type SidebarDialog =
  | { kind: "newProject"; folderId: string | null }
  | { kind: "renameProject"; projectId: string }
  | { kind: "newFolder"; parentId: string | null }
  | { kind: "renameFolder"; folderId: string }
  | { kind: "deleteFolder"; folderId: string };

let open: SidebarDialog | null = null;
const listeners = new Set<() => void>();

function set(next: SidebarDialog | null): void {
  open = next;
  for (const l of [...listeners]) l();
}

export function openProjectDialog(dialog: SidebarDialog): void {
  set(dialog);
}

export function closeSidebarDialog(): void {
  set(null);
}

export function getSidebarDialog(): SidebarDialog | null {
  return open;
}

export function subscribeSidebarDialog(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export const openNewProjectDialog = (folderId: string | null) => openProjectDialog({ kind: "newProject", folderId });
export const openNewFolderDialog = (parentId: string | null) => openProjectDialog({ kind: "newFolder", parentId });
