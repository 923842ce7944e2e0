import { withTasks } from "./taskCounts";
import type { MirrorProject, MirrorState, MirrorTask } from "./types";

/**
 * Task actions called from inside the editor change the mirror at once, so
 * the editor's reconciliation never reads a stale task list; the core's delta
 * then confirms (or corrects) the same change. The project's counts move
 * with its tasks, so the rings agree with the list until the delta lands.
 */

function mapProject(state: MirrorState, projectId: string, change: (p: MirrorProject) => MirrorProject): MirrorState {
  const at = state.projects.findIndex((p) => p.id === projectId);
  if (at < 0) return state;
  const projects = [...state.projects];
  projects[at] = change(projects[at]!);
  return { ...state, projects };
}

export function addTaskLocally(state: MirrorState, projectId: string, taskId: string, text: string, now: number): MirrorState {
  return mapProject(state, projectId, (p) =>
    p.tasks.some((t) => t.id === taskId)
      ? p
      : withTasks(p, [
          ...p.tasks,
          { id: taskId, text, status: "not_started", priority: "medium", dueDate: null, createdAt: now, completedAt: null },
        ]),
  );
}

export function deleteTaskLocally(state: MirrorState, projectId: string, taskId: string): MirrorState {
  return mapProject(state, projectId, (p) =>
    p.tasks.some((t) => t.id === taskId)
      ? withTasks(
          p,
          p.tasks.filter((t) => t.id !== taskId),
        )
      : p,
  );
}

export function restoreTaskLocally(state: MirrorState, projectId: string, task: MirrorTask): MirrorState {
  return mapProject(state, projectId, (p) => (p.tasks.some((t) => t.id === task.id) ? p : withTasks(p, [...p.tasks, task])));
}

export function updateTaskLocally(
  state: MirrorState,
  projectId: string,
  taskId: string,
  patch: Partial<MirrorTask>,
  now: number,
): MirrorState {
  return mapProject(state, projectId, (p) =>
    withTasks(
      p,
      p.tasks.map((t) => {
        if (t.id !== taskId) return t;
        const next = { ...t, ...patch };
        if (patch.status !== undefined && patch.status !== t.status) {
          next.completedAt = patch.status === "done" ? now : null;
        }
        return next;
      }),
    ),
  );
}
