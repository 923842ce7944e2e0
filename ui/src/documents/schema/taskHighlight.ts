import { Mark, mergeAttributes } from "@tiptap/core";

export interface TaskHighlightAttrs {
  taskId: string | null;
  markId: string | null;
}

/**
 * The span of a task. Not inclusive: text typed at its end stays plain, so a
 * task only grows through the heal rule (text typed between two of its parts).
 */
export const TaskHighlight = Mark.create({
  name: "taskHighlight",
  priority: 1009,
  inclusive: false,

  addAttributes() {
    return {
      taskId: {
        default: null,
        parseHTML: (el) => el.getAttribute("data-task-id") || null,
        renderHTML: (attrs) => (attrs.taskId ? { "data-task-id": attrs.taskId } : {}),
      },
      markId: {
        default: null,
        parseHTML: (el) => el.getAttribute("data-mark-id") || null,
        renderHTML: (attrs) => (attrs.markId ? { "data-mark-id": attrs.markId } : {}),
      },
    };
  },

  parseHTML() {
    return [{ tag: "mark[data-task-id]", priority: 60 }, { tag: "mark.task-highlight", priority: 60 }];
  },

  renderHTML({ HTMLAttributes }) {
    return ["mark", mergeAttributes({ class: "task-highlight" }, HTMLAttributes), 0];
  },
});

/** A highlight names a task only when both ids are set; others are ignored by every rule. */
export function isTaskAttrs(attrs: Record<string, unknown>): attrs is { taskId: string; markId: string } {
  return typeof attrs.taskId === "string" && attrs.taskId !== "" && typeof attrs.markId === "string" && attrs.markId !== "";
}
