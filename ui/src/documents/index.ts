export { ProjectPage } from "./ProjectPage";
export type { ProjectPageProps } from "./ProjectPage";
export {
  getOpenEditor,
  setOpenEditor,
  subscribeOpenEditor,
  announceTaskFocus,
  onTaskFocus,
} from "./openEditor";
export type { OpenEditorHandle } from "./openEditor";
export { buildEditorExtensions } from "./editor/buildEditorExtensions";
export type { EditorCallbacks } from "./editor/buildEditorExtensions";
export { documentTitle, documentTitleOfJson } from "./editor/documentTitle";
export { BACKGROUND_PALETTE, CALLOUT_ICONS, TEXT_PALETTE } from "./editor/palettes";
export type { PaletteColor } from "./editor/palettes";
export { TaskStash, findTaskRange, taskAtSelection, tasksInRange, taskFragment } from "./tasks";
export { getCachedImage, hashFromImageRef, imageRefFromHash, isImageRef, loadImage, storeImage } from "./schema";
