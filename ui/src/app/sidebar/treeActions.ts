// What the sidebar's dialogs, menus and drops do, as store actions.

import { askConfirm } from "../../kit";
import { storeActions } from "../../shell/actions";
import { t } from "../../shell/i18n";
import { navigate, projectHref } from "../../shell/routes";
import { getStoreMirror, type MirrorFolder, type MirrorProject } from "../../store";
import { isAtMaxFolderDepth } from "./folderTree";
import type { DropResult } from "./resolveDrop";

/** Creates a project (in a folder when given, opening that folder) and shows it. */
export async function createProject(name: string, kind: "text" | "canvas", folderId: string | null): Promise<void> {
  const id = await storeActions.addProject(name, kind);
  if (folderId) {
    await storeActions.moveProjectToFolder(id, folderId);
    const folder = getStoreMirror().state.folders.find((f) => f.id === folderId);
    if (folder && !folder.isOpen) await storeActions.toggleFolder(folderId);
  }
  // The route resolves against the mirror, which holds the project once its command has answered.
  navigate(projectHref(id));
}

/** Asks first when the new folder would sit five or more levels deep; false when declined. */
export async function confirmDepth(
  parentId: string | null,
  key: "sidebar.confirmDepthMove" | "sidebar.confirmDepthCreate",
): Promise<boolean> {
  if (!isAtMaxFolderDepth(getStoreMirror().state.folders, parentId)) return true;
  return askConfirm(t(key));
}

export async function moveFolder(folder: MirrorFolder, parentId: string | null): Promise<void> {
  if (!(await confirmDepth(parentId, "sidebar.confirmDepthMove"))) return;
  await storeActions.moveFolderToFolder(folder.id, parentId);
}

export async function applyDrop(result: DropResult): Promise<void> {
  const { folders, projects } = getStoreMirror().state;
  if (result.kind === "folder") {
    const folder = folders.find((f) => f.id === result.id);
    if (!folder) return;
    if ((folder.parentId ?? null) !== result.newParentId) {
      if (!(await confirmDepth(result.newParentId, "sidebar.confirmDepthMove"))) return;
      await storeActions.moveFolderToFolder(result.id, result.newParentId);
    }
    await storeActions.reorderFolders(result.newParentId, result.order);
  } else {
    const project = projects.find((p) => p.id === result.id);
    if (!project) return;
    if ((project.folderId ?? null) !== result.newParentId) await storeActions.moveProjectToFolder(result.id, result.newParentId);
    await storeActions.reorderProjectsInFolder(result.newParentId, result.order);
  }
}

export async function completeAllTasks(project: MirrorProject): Promise<void> {
  const mirror = getStoreMirror();
  await mirror.whenTasksLoaded();
  const tasks = mirror.state.projects.find((p) => p.id === project.id)?.tasks ?? [];
  for (const task of tasks) if (task.status !== "done") void mirror.updateTaskDetails(project.id, task.id, { status: "done" });
}

export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // A clipboard failure is ignored.
  }
}
