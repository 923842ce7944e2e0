import { useEffect } from "react";
import { getStoreMirror, type MirrorTask } from "../../store";

export const TASK_STATUS_STYLE_ID = "velmora-task-completed";

const FAMILY = { in_progress: "task-mark-progress", done: "task-mark-done" } as const;

/** Rules drawing in-progress and done tasks' highlights in their status colours. */
export function taskStatusCss(tasks: readonly MirrorTask[]): string {
  const rules: string[] = [];
  for (const status of ["in_progress", "done"] as const) {
    const ids = tasks.filter((task) => task.status === status).map((task) => CSS.escape(task.id));
    if (!ids.length) continue;
    const family = FAMILY[status];
    const sel = (suffix: string) => ids.map((id) => `mark.task-highlight[data-task-id="${id}"]${suffix}`).join(",\n");
    rules.push(`${sel("")} { background: var(--${family}); }`);
    rules.push(`${sel(":hover")},\n${sel(".hovered")} { background: var(--${family}-hover); box-shadow: 0 0 0 1.5px var(--${family}-border); }`);
  }
  return rules.join("\n");
}

/** Keeps one style element in the head in step with the shown project's task statuses. */
export function useTaskHighlightStyles(projectId: string): void {
  useEffect(() => {
    const mirror = getStoreMirror();
    const style = document.createElement("style");
    style.id = TASK_STATUS_STYLE_ID;
    document.getElementById(TASK_STATUS_STYLE_ID)?.remove();
    document.head.append(style);
    let shown: readonly MirrorTask[] | null = null;
    const draw = () => {
      const tasks = mirror.state.projects.find((p) => p.id === projectId)?.tasks ?? [];
      if (tasks === shown) return;
      shown = tasks;
      style.textContent = taskStatusCss(tasks);
    };
    draw();
    const stop = mirror.subscribe(draw);
    return () => {
      stop();
      style.remove();
    };
  }, [projectId]);
}
