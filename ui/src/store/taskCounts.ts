import type { MirrorProject, MirrorTask } from "./types";

export interface TaskCounts {
  done: number;
  total: number;
}

/** Counts a task list; for the mirror's own edits, which must keep the core's counts in step. */
export function countTasks(tasks: readonly MirrorTask[]): TaskCounts {
  let done = 0;
  for (const t of tasks) if (t.status === "done") done++;
  return { done, total: tasks.length };
}

/**
 * A project's done and total task counts as the core computed them. A record
 * without them (an older core, a test fixture) is counted from its tasks.
 */
export function projectTaskCounts(project: MirrorProject): TaskCounts {
  if (typeof project.taskCount === "number" && typeof project.doneCount === "number") {
    return { done: project.doneCount, total: project.taskCount };
  }
  return countTasks(project.tasks ?? []);
}

/** The project with `tasks` replaced and its counts made to agree with them. */
export function withTasks(project: MirrorProject, tasks: MirrorTask[]): MirrorProject {
  const { done, total } = countTasks(tasks);
  return { ...project, tasks, taskCount: total, doneCount: done };
}
