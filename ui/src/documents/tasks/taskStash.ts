import type { MirrorTask } from "../../store";

/**
 * Records of tasks whose highlight vanished in this run, so that undo or a
 * paste can bring the same record back. Never persisted; one per process.
 */
const stash = new Map<string, MirrorTask>();

export const TaskStash = {
  put(task: MirrorTask): void {
    stash.set(task.id, task);
  },
  get(taskId: string): MirrorTask | undefined {
    return stash.get(taskId);
  },
  take(taskId: string): MirrorTask | undefined {
    const task = stash.get(taskId);
    stash.delete(taskId);
    return task;
  },
  has(taskId: string): boolean {
    return stash.has(taskId);
  },
  /** For tests: forget everything. */
  clear(): void {
    stash.clear();
  },
};
