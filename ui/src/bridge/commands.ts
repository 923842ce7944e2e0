// Every core command the page calls: its arguments as the core's schema
// checks them, and its result. A name, argument or result that disagrees with
// this map is a type error at the call site rather than a refusal at run time.

import type { Backlink, ColorMap, ColorSettings, SearchGroup, Section, StatusKey, Toast, ViewName } from "./commandTypes";
import type { MirrorState, MirrorTask, TaskPatch } from "./mirrorTypes";

type NoArgs = Record<string, never>;
type Command<A, R> = { args: A; result: R };
/** Runs for its effect; the core answers null. */
type Action<A = NoArgs> = Command<A, null>;

export interface Commands {
  // The store and its lifecycle.
  getSnapshot: Command<{ tasks?: boolean }, MirrorState>;
  /** Projects in id order after `after`, until at least `limit` tasks; `next` continues, null at the end. */
  getAllTasks: Command<{ after?: string; limit?: number }, { tasks: Record<string, MirrorTask[]>; next: string | null }>;
  hydrate: Action;
  initSeedData: Action;
  flushPendingWrites: Action;

  // Projects.
  addProject: Command<{ name: string; kind?: "text" | "canvas" }, string>;
  renameProject: Action<{ id: string; name: string }>;
  deleteProject: Action<{ id: string }>;
  setActiveProject: Action<{ id: string | null }>;
  /** Null for a project the core does not know. */
  getProjectContent: Command<{ id: string }, { content: unknown; canvas: unknown } | null>;
  updateProjectContent: Action<{ id: string; document: Record<string, unknown> }>;
  setProjectTextColor: Action<{ id: string; color: string | null }>;
  setProjectFillColor: Action<{ id: string; color: string | null }>;
  setProjectStatusColors: Action<{ id: string; statusColors: ColorMap<StatusKey> | null }>;
  ensureDailyNote: Command<{ dateKey: string }, string>;
  exportProjectMarkdown: Command<{ id: string }, { text: string; fileName: string }>;

  // Folders and placement.
  addFolder: Command<{ name: string; parentId?: string | null }, string>;
  renameFolder: Action<{ id: string; name: string }>;
  /** Any mode but "cascade" detaches the folder's contents. */
  deleteFolder: Action<{ id: string; mode?: "cascade" | "detach" }>;
  toggleFolder: Action<{ id: string }>;
  ensureFolderPathOpen: Action<{ folderId: string | null }>;
  moveProjectToFolder: Action<{ projectId: string; folderId: string | null }>;
  moveFolderToFolder: Action<{ id: string; parentId: string | null }>;
  reorderFolders: Action<{ parentId: string | null; orderedIds: string[] }>;
  reorderProjectsInFolder: Action<{ folderId: string | null; orderedIds: string[] }>;

  // Tasks.
  /** The task's id, or null when the project is gone. */
  addTask: Command<{ projectId: string; taskId: string; text: string; markId: string }, string | null>;
  toggleTask: Action<{ projectId: string; taskId: string }>;
  deleteTask: Action<{ projectId: string; taskId: string }>;
  restoreTask: Action<{ projectId: string; task: MirrorTask }>;
  updateTaskDetails: Action<{ projectId: string; taskId: string; patch: Partial<MirrorTask> }>;
  massUpdateTasks: Action<{ projectId: string; taskIds: string[]; patch: TaskPatch }>;
  reorderTasks: Action<{ projectId: string; orderedIds: string[] }>;
  moveTaskToProject: Action<{ fromProjectId: string; taskId: string; toProjectId: string }>;
  /** `fragment` is the task's text cut from the source document, appended to the target's. */
  moveTaskRecordAndAppend: Action<{ fromProjectId: string; taskId: string; toProjectId: string; fragment: unknown[] }>;
  /** The new project's id, or null when the task or its project is gone. */
  convertTaskToProject: Command<{ projectId: string; taskId: string }, string | null>;

  // Views.
  mentionBacklinks: Command<{ taskId: string }, Backlink[]>;
  /** Task id → the heading it stands under. */
  sectionMap: Command<{ projectId: string }, Record<string, Section>>;
  documentTaskOrder: Command<{ projectId: string }, string[]>;
  decomposeCounts: Command<{ now?: number | null }, { overdue: number; soon: number }>;
  search: Command<{ query: string; limit?: number | null }, SearchGroup[]>;

  // Settings.
  setActiveView: Action<{ view: ViewName }>;
  setTaskPanelCollapsed: Action<{ value: boolean }>;
  setColors: Action<{ patch: ColorSettings }>;

  // Toasts.
  getToasts: Command<NoArgs, Toast[]>;
  showToast: Action<{ message: string; tone?: string }>;
  dismissToast: Action<{ id: number }>;

  // Documents' pictures and Markdown.
  storeImage: Command<{ dataUrl: string }, { hash: string; ref: string }>;
  /** The data URL at once, "" for a missing picture, or null when it arrives later through "image:loaded". */
  resolveImage: Command<{ ref: string }, string | null>;
  markdownToPmHtml: Command<{ text: string }, { html: string; count: number }>;

  // Sync triggers only the page sees.
  syncWindowFocused: Action;
  syncOnline: Action<{ online: boolean }>;
  syncPageVisible: Action<{ visible: boolean }>;

  // The page's start-up.
  pageReady: Action<{ transport?: string }>;
  pagePainted: Action<{ transport?: string }>;
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]["args"];
export type CommandResult<K extends CommandName> = Commands[K]["result"];

/** The arguments after the name, optional when the command requires none. */
export type CommandArgList<K extends CommandName> =
  Record<never, never> extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

/** Calls one core command; what `invoke` and `Bridge.invoke` are, for code handed either. */
export type Invoke = <K extends CommandName>(name: K, ...args: CommandArgList<K>) => Promise<CommandResult<K>>;
