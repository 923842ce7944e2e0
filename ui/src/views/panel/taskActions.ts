// The panel's task actions. Edits that touch the document go through the open
// editor, so its undo history and reconciliation see them.

import { invoke } from "../../bridge";
import { editorFor, getStoreMirror, type MirrorTask, type TaskPatch } from "../../store";
import { documentOrderIds } from "./shownTasks";

const logFailure = (what: string) => (e: unknown) => console.error(`[views] ${what} failed`, e);

export function toggleTask(projectId: string, taskId: string): void {
  invoke("toggleTask", { projectId, taskId }).catch(logFailure("toggleTask"));
}

export function updateTask(projectId: string, taskId: string, patch: TaskPatch): void {
  getStoreMirror().updateTaskDetails(projectId, taskId, patch).catch(logFailure("updateTaskDetails"));
}

/** Blank or unchanged text is ignored. */
export function renameTask(projectId: string, task: MirrorTask, raw: string): void {
  const text = raw.trim();
  if (!text || text === task.text) return;
  updateTask(projectId, task.id, { text });
  editorFor(projectId)?.replaceTaskText(task.id, text);
}

/**
 * Takes the highlight off in the editor (reconciliation then stashes and
 * deletes the record, so undo brings it back); without a span, deletes the
 * record.
 */
export function deleteTask(projectId: string, taskId: string): void {
  const editor = editorFor(projectId);
  if (!editor?.removeTaskHighlight(taskId)) getStoreMirror().deleteTask(projectId, taskId).catch(logFailure("deleteTask"));
}

/** Cuts the task's text out of the open editor and appends it, with the record, to the target. */
export function moveTaskToProject(projectId: string, taskId: string, targetId: string): void {
  const editor = editorFor(projectId);
  const fragment = editor?.taskFragment(taskId) ?? [];
  const mirror = getStoreMirror();
  // Out of the mirror first: the editor's reconciliation must not take the
  // vanished span for a deletion and delete the record on its way out.
  mirror.apply({ tasks: { [projectId]: { remove: [taskId] } } });
  if (fragment.length > 0) editor?.deleteTaskSpan(taskId);
  invoke("moveTaskRecordAndAppend", { fromProjectId: projectId, taskId, toProjectId: targetId, fragment }).catch(
    logFailure("moveTaskRecordAndAppend"),
  );
}

export async function convertTaskToProject(projectId: string, taskId: string): Promise<string | null> {
  try {
    return await invoke("convertTaskToProject", { projectId, taskId });
  } catch (e) {
    logFailure("convertTaskToProject")(e);
    return null;
  }
}

export function reorderTasks(projectId: string, orderedIds: string[]): void {
  // Shown at once; the core's delta confirms the same order.
  getStoreMirror().apply({ tasks: { [projectId]: { order: orderedIds } } });
  invoke("reorderTasks", { projectId, orderedIds }).catch(logFailure("reorderTasks"));
}

/** Stores the order in which the tasks' highlights stand in the document. */
export async function putTasksInDocumentOrder(projectId: string, tasks: readonly MirrorTask[]): Promise<void> {
  const editor = editorFor(projectId);
  const inDocument = editor
    ? editor.taskIdsInDocumentOrder()
    : await invoke("documentTaskOrder", { projectId }).catch(() => [] as string[]);
  const ids = documentOrderIds(inDocument, tasks);
  if (ids.length > 0) reorderTasks(projectId, ids);
}
