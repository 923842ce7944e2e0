// The store actions the frame and the sidebar call. Each is one core command;
// the mirror follows through the core's delta. Failures are logged: the core
// refuses only malformed calls, and those are programming errors here.

import { invoke, type CommandArgList, type CommandName, type CommandResult, type ViewName } from "../../bridge";
import type { TaskPatch } from "../../store";
import type { ColorSettings, StatusKey } from "../theme/userColors";

export type { ViewName };

function call<K extends CommandName>(name: K, ...args: CommandArgList<K>): Promise<CommandResult<K>> {
  const running = invoke(name, ...args);
  running.catch((e: unknown) => console.error(`[store] ${name} failed`, e));
  return running;
}

export const storeActions = {
  hydrate: () => call("hydrate"),
  initSeedData: () => call("initSeedData"),
  flushPendingWrites: () => call("flushPendingWrites"),
  setActiveView: (view: ViewName) => call("setActiveView", { view }),
  setActiveProject: (id: string | null) => call("setActiveProject", { id }),
  ensureDailyNote: (dateKey: string) => call("ensureDailyNote", { dateKey }),
  addProject: (name: string, kind: "text" | "canvas") => call("addProject", { name, kind }),
  renameProject: (id: string, name: string) => call("renameProject", { id, name }),
  deleteProject: (id: string) => call("deleteProject", { id }),
  setProjectTextColor: (id: string, color: string | null) => call("setProjectTextColor", { id, color }),
  setProjectFillColor: (id: string, color: string | null) => call("setProjectFillColor", { id, color }),
  setProjectStatusColors: (id: string, statusColors: Partial<Record<StatusKey, string | null>>) =>
    call("setProjectStatusColors", { id, statusColors }),
  addFolder: (name: string, parentId: string | null) => call("addFolder", { name, parentId }),
  renameFolder: (id: string, name: string) => call("renameFolder", { id, name }),
  deleteFolder: (id: string, mode: "cascade" | "detach") => call("deleteFolder", { id, mode }),
  toggleFolder: (id: string) => call("toggleFolder", { id }),
  ensureFolderPathOpen: (folderId: string | null) => call("ensureFolderPathOpen", { folderId }),
  moveProjectToFolder: (projectId: string, folderId: string | null) => call("moveProjectToFolder", { projectId, folderId }),
  moveFolderToFolder: (id: string, parentId: string | null) => call("moveFolderToFolder", { id, parentId }),
  reorderFolders: (parentId: string | null, orderedIds: string[]) => call("reorderFolders", { parentId, orderedIds }),
  reorderProjectsInFolder: (folderId: string | null, orderedIds: string[]) => call("reorderProjectsInFolder", { folderId, orderedIds }),
  massUpdateTasks: (projectId: string, taskIds: string[], patch: TaskPatch) => call("massUpdateTasks", { projectId, taskIds, patch }),
  setColors: (patch: ColorSettings) => call("setColors", { patch }),
  dismissToast: (id: number) => call("dismissToast", { id }),
};
