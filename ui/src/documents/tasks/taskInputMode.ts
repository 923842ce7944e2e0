import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { newId } from "./newId";
import { addMarkToText, TASK_MARK } from "./taskSpans";

export interface TaskInputState {
  active: boolean;
  anchor: number;
  typed: boolean;
}

export const taskInputModeKey = new PluginKey<TaskInputState>("taskInputMode");
const OFF: TaskInputState = { active: false, anchor: 0, typed: false };

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    taskInputMode: {
      /** Text typed from the caret until Enter (or a click, or leaving the editor) becomes a task. */
      startTaskInput: () => ReturnType;
    };
  }
}

type OnCreateTask = (taskId: string, markId: string, text: string) => void;

/** Ends the mode; when text was typed after the anchor, it becomes a task in the same step. */
export function finishTaskInput(view: EditorView, onCreate: OnCreateTask): void {
  const mode = taskInputModeKey.getState(view.state);
  if (!mode?.active) return;
  const { state } = view;
  const tr = state.tr.setMeta(taskInputModeKey, OFF);
  const anchor = Math.max(0, Math.min(mode.anchor, state.doc.content.size));
  const $anchor = state.doc.resolve(anchor);
  const end = $anchor.parent.isTextblock ? $anchor.end() : anchor;
  const text = state.doc.textBetween(anchor, end, " ", "").trim();
  const type = state.schema.marks[TASK_MARK];
  let created: { taskId: string; markId: string } | null = null;
  if (mode.typed && text && end > anchor && type) {
    created = { taskId: newId(), markId: newId() };
    addMarkToText(tr, anchor, end, type.create(created));
  }
  view.dispatch(tr);
  if (created) onCreate(created.taskId, created.markId, text);
}

function cancelTaskInput(view: EditorView): void {
  view.dispatch(view.state.tr.setMeta(taskInputModeKey, OFF));
}

export const TaskInputMode = Extension.create<{ onCreateTask: OnCreateTask }>({
  name: "taskInputMode",

  addOptions() {
    return { onCreateTask: () => {} };
  },

  addCommands() {
    return {
      startTaskInput:
        () =>
        ({ state, tr, dispatch }) => {
          if (dispatch) tr.setMeta(taskInputModeKey, { active: true, anchor: state.selection.from, typed: false });
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    const onCreate = (taskId: string, markId: string, text: string) => this.options.onCreateTask(taskId, markId, text);
    return [
      new Plugin<TaskInputState>({
        key: taskInputModeKey,
        state: {
          init: () => OFF,
          apply(tr: Transaction, value: TaskInputState, _old: EditorState) {
            const meta = tr.getMeta(taskInputModeKey) as TaskInputState | undefined;
            if (meta) return meta;
            if (!value.active || !tr.docChanged) return value;
            // A position at the anchor stays before text inserted there.
            return { active: true, anchor: tr.mapping.map(value.anchor, -1), typed: true };
          },
        },
        props: {
          handleKeyDown(view, event) {
            if (!taskInputModeKey.getState(view.state)?.active) return false;
            if (event.key === "Escape") {
              cancelTaskInput(view);
              return true;
            }
            if (event.key === "Enter") finishTaskInput(view, onCreate);
            return false;
          },
          handleClick(view) {
            finishTaskInput(view, onCreate);
            return false;
          },
          handleDOMEvents: {
            blur(view) {
              finishTaskInput(view, onCreate);
              return false;
            },
          },
          decorations(state) {
            const mode = taskInputModeKey.getState(state);
            if (!mode?.active) return null;
            const anchor = Math.min(mode.anchor, state.doc.content.size);
            const $anchor = state.doc.resolve(anchor);
            const end = $anchor.parent.isTextblock ? $anchor.end() : anchor;
            if (end <= anchor) return null;
            return DecorationSet.create(state.doc, [Decoration.inline(anchor, end, { class: "task-input-pending" })]);
          },
        },
      }),
    ];
  },
});
