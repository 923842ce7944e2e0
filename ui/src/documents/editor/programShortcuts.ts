import { Extension, type Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import type { MirrorTask, TaskPriority, TaskStatus } from "../../store";
import { taskAtSelection } from "../tasks/taskQueries";
import { sentenceRange } from "./sentenceSelection";

export interface ProgramShortcutsOptions {
  /** The shown project's task with this id, or undefined. */
  findTask(taskId: string): MirrorTask | undefined;
  /** Writes a patch to a task of the shown project and announces it. */
  patchTask(taskId: string, patch: Partial<MirrorTask>, change: TaskKeyChange): void;
  pinSelection(editor: Editor): boolean;
  openLinkDialog(editor: Editor): void;
  /** The next due date for the cycle key. */
  nextDueDate(current: number | null): number | null;
}

export type TaskKeyChange =
  | { kind: "status"; status: TaskStatus }
  | { kind: "priority"; priority: TaskPriority }
  | { kind: "due"; dueDate: number | null };

const NEXT_STATUS: Record<TaskStatus, TaskStatus> = { not_started: "in_progress", in_progress: "done", done: "not_started" };

/** The program's own keys inside the editor (the framework's stay as they are). */
export const ProgramShortcuts = Extension.create<ProgramShortcutsOptions>({
  name: "programShortcuts",
  // Above the marks (1001–1009): with a task at the selection the status key wins over strikethrough.
  priority: 2000,

  addOptions() {
    return {
      findTask: () => undefined,
      patchTask: () => {},
      pinSelection: () => false,
      openLinkDialog: () => {},
      nextDueDate: () => null,
    };
  },

  addKeyboardShortcuts() {
    const options = this.options;
    const selectedTask = (editor: Editor) => {
      const ref = taskAtSelection(editor.state);
      return ref ? options.findTask(ref.taskId) : undefined;
    };
    const priority = (value: TaskPriority) => ({ editor }: { editor: Editor }) => {
      const task = selectedTask(editor);
      if (!task) return false;
      options.patchTask(task.id, { priority: value }, { kind: "priority", priority: value });
      return true;
    };
    return {
      "Mod-Shift-k": ({ editor }) => {
        if (editor.state.selection.empty && !editor.isActive("link")) return false;
        options.openLinkDialog(editor);
        return true;
      },
      "Mod-Shift-t": ({ editor }) => options.pinSelection(editor),
      "Mod-Shift-e": ({ editor }) => {
        const range = sentenceRange(editor.state);
        if (!range) return false;
        const { from, to } = editor.state.selection;
        if (range.from !== from || range.to !== to) {
          editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, range.from, range.to)));
        }
        return true;
      },
      // With a task at the selection the status cycle takes this key from strikethrough.
      "Mod-Shift-s": ({ editor }) => {
        const task = selectedTask(editor);
        if (!task) return false;
        const status = NEXT_STATUS[task.status] ?? "in_progress";
        options.patchTask(task.id, { status }, { kind: "status", status });
        return true;
      },
      "Mod-Shift-1": priority("low"),
      "Mod-Shift-2": priority("medium"),
      "Mod-Shift-3": priority("high"),
      "Mod-Shift-d": ({ editor }) => {
        const task = selectedTask(editor);
        if (!task) return false;
        const dueDate = options.nextDueDate(task.dueDate ?? null);
        options.patchTask(task.id, { dueDate, dueHasTime: false }, { kind: "due", dueDate });
        return true;
      },
    };
  },
});
