export {
  announceTaskFocus,
  editorFor,
  getOpenEditor,
  onTaskFocus,
  setOpenEditor,
  subscribeOpenEditor,
  type OpenEditorHandle,
} from "./openEditor";
export { applyDelta, applyListDelta, hasAllTasks } from "./applyDelta";
export { APP_RELOAD_EVENT, reloadOnRequest } from "./reloadOnRequest";
export { StoreMirror, type ContentListener, type MirrorListener } from "./storeMirror";
export { countTasks, projectTaskCounts, withTasks, type TaskCounts } from "./taskCounts";
export { getStoreMirror, useStore } from "./useStore";
export {
  emptyMirrorState,
  type ListDelta,
  type MirrorFolder,
  type MirrorProject,
  type MirrorState,
  type MirrorTask,
  type StoreDelta,
  type TaskPatch,
  type TaskPriority,
  type TaskStatus,
} from "./types";
