/** The core's store state as the page receives it (the core's mirror form). */

export type TaskStatus = "not_started" | "in_progress" | "done";
export type TaskPriority = "low" | "medium" | "high";

export interface MirrorTask {
  id: string;
  text: string;
  status: TaskStatus;
  priority: TaskPriority;
  dueDate: number | null;
  dueHasTime?: boolean;
  createdAt: number;
  completedAt: number | null;
  updatedAt?: number;
  [extra: string]: unknown;
}

/** The task fields a view may change in one edit (properties popover, chips, mass edit). */
export type TaskPatch = Partial<Pick<MirrorTask, "text" | "status" | "priority" | "dueDate" | "dueHasTime">>;

export interface MirrorProject {
  id: string;
  name: string;
  kind?: "text" | "canvas" | null;
  tasks: MirrorTask[];
  /** The project's task records and those of them done, counted by the core; views read these, never walk `tasks`. */
  taskCount?: number;
  doneCount?: number;
  createdAt: number;
  updatedAt?: number;
  deletedAt?: number | null;
  folderId?: string | null;
  [extra: string]: unknown;
}

export interface MirrorFolder {
  id: string;
  name: string;
  isOpen: boolean;
  parentId: string | null;
  createdAt: number;
  deletedAt?: number | null;
  [extra: string]: unknown;
}

export interface MirrorState {
  projects: MirrorProject[];
  trashedProjects: MirrorProject[];
  folders: MirrorFolder[];
  trashedFolders: MirrorFolder[];
  remoteSyncTick: number;
  hydrated: boolean;
  hydrationError: boolean;
  /**
   * False while the projects' tasks are on their way: the lists come first so
   * a large library draws at once, every `tasks` is empty until then. Absent
   * means loaded.
   */
  tasksLoaded?: boolean;
  /** Settings fields (activeProjectId, theme, language, …) sit at the top level too. */
  [field: string]: unknown;
}
