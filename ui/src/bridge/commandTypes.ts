// Shapes that commands take or return besides the store mirror's. They live
// here, on the lowest floor, so the command map can name them; the features
// that own them re-export them.

export type ViewName = "project" | "dashboard" | "allTasks" | "trash" | "decompose";

export type StatusKey = "not_started" | "in_progress" | "done";
export type PriorityKey = "low" | "medium" | "high";
export type ColorMap<K extends string> = Partial<Record<K, string | null>>;

export interface ColorSettings {
  status?: ColorMap<StatusKey>;
  priority?: ColorMap<PriorityKey>;
  overdue?: string | null;
}

export interface Toast {
  id: number;
  message: string;
  tone: string;
}

/** A project whose documents mention a task. */
export interface Backlink {
  projectId: string;
  projectName: string;
  count: number;
}

/** The heading a task stands under. */
export interface Section {
  heading: string;
  level: number;
}

export type SearchKind = "project" | "heading" | "task" | "text" | "folder";

export interface SearchHit {
  kind: SearchKind;
  key: string;
  label: string;
  labelRanges: [number, number][];
  score: number;
  title: string;
  subtitle?: string;
  projectId?: string;
  taskId?: string;
  folderId?: string;
  heading?: string;
  headingOcc?: number;
}

export interface SearchGroup {
  kind: SearchKind | "recent";
  hits: SearchHit[];
}
