// What the editor's rules and shortcuts ask of the page, gathered in one
// place: store access, toasts and the task-key changes.
import type { Editor } from "@tiptap/core";
import { invoke } from "../../bridge";
import { t } from "../../shell/i18n";
import { formatDate, userTimeZone } from "../../shell/time";
import { getStoreMirror, type MirrorTask } from "../../store";
import { nextDueDate } from "../editor/dueCycle";
import type { ProgramShortcutsOptions, TaskKeyChange } from "../editor/programShortcuts";
import type { PasteContext } from "../tasks/pastePlugin";
import { pinRangeAsTask } from "../tasks/taskEdits";

export function showToast(message: string, tone: "error" | "info" = "info"): void {
  invoke("showToast", { message, tone }).catch((e: unknown) => console.error("[editor] toast failed", e));
}

export function isLiveTask(taskId: string): boolean {
  return getStoreMirror().state.projects.some((p) => p.tasks.some((task) => task.id === taskId));
}

export function projectTasks(projectId: string | null): MirrorTask[] {
  if (!projectId) return [];
  return getStoreMirror().state.projects.find((p) => p.id === projectId)?.tasks ?? [];
}

export function pasteContextFor(shownProject: () => string | null): PasteContext {
  return { activeProjectId: shownProject, isLiveTask };
}

function announce(change: TaskKeyChange): void {
  switch (change.kind) {
    case "status":
      return showToast(t("hotkey.status", { status: t(`status.${change.status}`) }));
    case "priority":
      return showToast(t("hotkey.priority", { priority: t(`priority.${change.priority}`) }));
    case "due":
      return showToast(change.dueDate === null ? t("hotkey.dueCleared") : t("hotkey.due", { date: formatDate(change.dueDate) }));
  }
}

/** Pins the current selection as a task of the shown project; blank selections do nothing. */
export function pinSelection(editor: Editor, projectId: string | null, range?: { from: number; to: number }): boolean {
  if (!projectId) return false;
  const { from, to } = range ?? editor.state.selection;
  if (from === to) return false;
  const ref = pinRangeAsTask(
    editor.state,
    (tr) => editor.view.dispatch(tr),
    { from, to },
    (taskId, markId, text) => {
      void getStoreMirror().addTask(projectId, taskId, text, markId);
    },
  );
  return ref !== null;
}

export function shortcutServices(shownProject: () => string | null): Partial<ProgramShortcutsOptions> {
  return {
    findTask: (taskId) => projectTasks(shownProject()).find((task) => task.id === taskId),
    patchTask: (taskId, patch, change) => {
      const projectId = shownProject();
      if (!projectId) return;
      void getStoreMirror().updateTaskDetails(projectId, taskId, patch);
      announce(change);
    },
    pinSelection: (editor) => pinSelection(editor, shownProject()),
    nextDueDate: (current) => nextDueDate(current, Date.now(), userTimeZone()),
  };
}
