export { Sidebar } from "./Sidebar";
export { SidebarDialogs } from "./SidebarDialogs";
export {
  closeSidebarDialog,
  getSidebarDialog,
  openNewFolderDialog,
  openNewProjectDialog,
  openProjectDialog,
  subscribeSidebarDialog,
} from "./sidebarDialogs";
export type { SidebarDialog } from "./sidebarDialogs";
export {
  ancestorFolderIds,
  assertNoFolderCycle,
  buildFolderTree,
  descendantFolderIds,
  flattenFolderTree,
  folderContentCounts,
  folderDepth,
  isAtMaxFolderDepth,
  MAX_FOLDER_DEPTH,
} from "./folderTree";
export type { FolderNode, TreeFolder, TreeProject } from "./folderTree";
export { resolveDrop, rootIntent, zoneForRow } from "./resolveDrop";
export type { DropIntent, DropResult, DropZone, RecordKind } from "./resolveDrop";
export { intentAt } from "./treeDnd";
export { FILL_COLORS, TEXT_COLORS } from "./palettes";
export { ProgressRing, ringColor, ringTooltip } from "./ProgressRing";
export { projectAccentColor } from "./projectAccentColor";
