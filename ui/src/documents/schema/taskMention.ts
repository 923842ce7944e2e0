import { Node, mergeAttributes } from "@tiptap/core";

/** A reference to a task, drawn with the task's live text by the page. */
export const TaskMention = Node.create({
  name: "taskMention",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  draggable: false,

  addAttributes() {
    return {
      taskId: {
        default: null,
        parseHTML: (el) => el.getAttribute("data-task-id"),
        renderHTML: (attrs) => (attrs.taskId ? { "data-task-id": attrs.taskId } : {}),
      },
      label: {
        default: null,
        parseHTML: (el) => el.getAttribute("data-label"),
        renderHTML: (attrs) => (attrs.label != null ? { "data-label": attrs.label } : {}),
      },
    };
  },

  parseHTML() {
    return [{ tag: "span[data-task-mention]" }];
  },

  renderHTML({ node, HTMLAttributes }) {
    return ["span", mergeAttributes({ "data-task-mention": "", class: "task-mention" }, HTMLAttributes), `@${node.attrs.label ?? ""}`];
  },

  renderText({ node }) {
    return `@${node.attrs.label ?? ""}`;
  },
});
