import { Extension } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { findTaskRange } from "./taskQueries";
import { taskMarkOf } from "./taskSpans";

/**
 * Enter inside a task moves the caret to the task's end first, so the task
 * is never split; the normal Enter (paragraph, list item, …) then runs there.
 */
export const EnterInTask = Extension.create({
  name: "taskHighlightEnter",
  priority: 1000,

  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => {
        const { state, view } = editor;
        const { selection } = state;
        if (!selection.empty) return false;
        const mark = taskMarkOf(selection.$from.marks());
        if (!mark) return false;
        const range = findTaskRange(state.doc, mark.attrs.taskId);
        if (!range || selection.from >= range.to) return false;
        view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, range.to)));
        // The caret now sits right after the task, where this rule lets Enter through.
        return editor.commands.keyboardShortcut("Enter");
      },
    };
  },
});
