import { Extension } from "@tiptap/core";
import { findTaskRange } from "./taskQueries";
import { taskMarkOf } from "./taskSpans";

/**
 * Enter inside a task moves the caret to the task's end first, so the task
 * is never split; the normal Enter (paragraph, list item, …) then runs there.
 */
export const EnterInTask = Extension.create({
  name: "taskHighlightEnter",
  priority: 2000,

  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => {
        const { state } = editor;
        const { selection } = state;
        if (!selection.empty) return false;
        const mark = taskMarkOf(selection.$from.marks());
        if (!mark) return false;
        const range = findTaskRange(state.doc, mark.attrs.taskId);
        if (!range || selection.from >= range.to) return false;
        // One step: caret to the task's end, then the split Enter would make there.
        return editor
          .chain()
          .setTextSelection(range.to)
          .first(({ commands }) => [
            () => commands.splitListItem("listItem"),
            () => commands.splitListItem("taskItem"),
            () => commands.splitBlock(),
          ])
          .run();
      },
    };
  },
});
