export { ProjectPage } from "./ProjectPage";
export type { ProjectPageProps } from "./ProjectPage";
export type { MassEditControl, MassEditProps } from "./page";
export { BACKGROUND_PALETTE, buildEditorExtensions, CALLOUT_ICONS, documentTitle, documentTitleOfJson, TEXT_PALETTE } from "./editor";
export type { EditorCallbacks, PaletteColor } from "./editor";
export { TaskStash, findTaskRange, taskAtSelection, tasksInRange, taskFragment } from "./tasks";
export { getCachedImage, hashFromImageRef, imageRefFromHash, isImageRef, loadImage, storeImage } from "./schema";
