export { Bridge, getBridge, invoke, isNativeShell, listen } from "./bridge";
export { createBrowserTransport, takeToken } from "./browserTransport";
export type { CommandArgList, CommandArgs, CommandName, CommandResult, Commands, Invoke } from "./commands";
export type {
  Backlink,
  ColorMap,
  ColorSettings,
  PriorityKey,
  SearchGroup,
  SearchHit,
  SearchKind,
  Section,
  StatusKey,
  Toast,
  ViewName,
} from "./commandTypes";
export { createDesktopTransport, hasDesktopBridge } from "./desktopTransport";
export type { MirrorFolder, MirrorProject, MirrorState, MirrorTask, TaskPatch, TaskPriority, TaskStatus } from "./mirrorTypes";
export { CommandError, type InvokeReply, type Transport } from "./types";
