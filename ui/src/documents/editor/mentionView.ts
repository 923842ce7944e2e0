import type { NodeViewRendererProps } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { t } from "../../shell/i18n";
import { navigate, taskHref } from "../../shell/routes";
import { getStoreMirror, hasAllTasks, type MirrorState } from "../../store";

function findTask(state: MirrorState, taskId: string) {
  for (const project of state.projects) {
    const task = project.tasks.find((x) => x.id === taskId);
    if (task) return { project, task };
  }
  return null;
}

/** A mention chip showing the named task's live text, or its label struck out when the task is gone. */
export function mentionNodeView({ node }: NodeViewRendererProps) {
  let current: PMNode = node;
  const dom = document.createElement("span");
  dom.className = "task-mention";
  dom.contentEditable = "false";
  const dot = document.createElement("span");
  dot.className = "task-mention-dot";
  const label = document.createElement("span");
  label.className = "task-mention-label";
  dom.append(dot, label);
  const mirror = getStoreMirror();

  const draw = () => {
    const found = current.attrs.taskId ? findTask(mirror.state, current.attrs.taskId as string) : null;
    const fallback = (current.attrs.label as string | null) ?? "";
    // Not known yet is not gone: the tasks come after the lists.
    const gone = !found && hasAllTasks(mirror.state);
    dom.classList.toggle("is-deleted", gone);
    dom.classList.toggle("is-done", found?.task.status === "done");
    dom.dataset.status = found?.task.status ?? "";
    dom.title = gone ? t("mentions.deleted") : "";
    label.textContent = `@${found ? found.task.text.trim() || fallback : fallback}`;
  };
  dom.addEventListener("click", () => {
    const found = current.attrs.taskId ? findTask(mirror.state, current.attrs.taskId as string) : null;
    if (found) navigate(taskHref(found.project.id, found.task.id));
  });
  const stop = mirror.subscribe(draw);
  draw();
  return {
    dom,
    update(next: PMNode) {
      if (next.type !== current.type) return false;
      current = next;
      draw();
      return true;
    },
    ignoreMutation: () => true,
    destroy: stop,
  };
}
