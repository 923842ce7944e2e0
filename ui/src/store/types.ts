/** The page's copy of the core's store state (the core's mirror form). */

import type { MirrorFolder, MirrorProject, MirrorState, MirrorTask } from "../bridge";

export type { MirrorFolder, MirrorProject, MirrorState, MirrorTask, TaskPatch, TaskPriority, TaskStatus } from "../bridge";

export interface ListDelta<T> {
  remove?: string[];
  upsert?: T[];
  order?: string[];
}

/** The payload of "store:changed": what one store action changed. */
export interface StoreDelta {
  /** Everything changed (hydration, a sync's reload, a backup import): the mirror loads the state again. */
  replacedAll?: true;
  projects?: ListDelta<MirrorProject>;
  trashedProjects?: ListDelta<MirrorProject>;
  folders?: ListDelta<MirrorFolder>;
  trashedFolders?: ListDelta<MirrorFolder>;
  tasks?: Record<string, ListDelta<MirrorTask>>;
  fields?: Record<string, unknown>;
  contentChanged?: string[];
  canvasChanged?: string[];
  /** Numbers the deltas in the order the core sent them (absent from cores that do not). */
  seq?: number;
}

export const emptyMirrorState = (): MirrorState => ({
  projects: [],
  trashedProjects: [],
  folders: [],
  trashedFolders: [],
  remoteSyncTick: 0,
  hydrated: false,
  hydrationError: false,
});
