import type { EditorState, Transaction } from "@tiptap/pm/state";
import { TextSelection } from "@tiptap/pm/state";
import { newId } from "./newId";
import { findTaskRange, type DocRange, type TaskRef } from "./taskQueries";
import { addMarkToText, forEachTaskSpan, TASK_MARK } from "./taskSpans";

type Dispatch = (tr: Transaction) => void;

/** Removes the task's text in one step kept out of the undo history (the text moved elsewhere). */
export function deleteTaskSpan(state: EditorState, dispatch: Dispatch, taskId: string): boolean {
  const range = findTaskRange(state.doc, taskId);
  if (!range) return false;
  dispatch(state.tr.delete(range.from, range.to).setMeta("addToHistory", false));
  return true;
}

/** Puts new text under the task's highlight as one undoable step; other marks of the old spans go. */
export function replaceTaskText(state: EditorState, dispatch: Dispatch, taskId: string, markId: string, text: string): boolean {
  const trimmed = text.trim();
  const type = state.schema.marks[TASK_MARK];
  const range = findTaskRange(state.doc, taskId);
  if (!trimmed || !type || !range) return false;
  dispatch(state.tr.replaceWith(range.from, range.to, state.schema.text(trimmed, [type.create({ taskId, markId })])));
  return true;
}

/**
 * Takes the highlight off the task's text, keeping the text, with the caret
 * at its start. Reconciliation then stashes and deletes the record, so undo
 * brings the task back.
 */
export function removeTaskHighlight(state: EditorState, dispatch: Dispatch, taskId: string): boolean {
  const range = findTaskRange(state.doc, taskId);
  if (!range) return false;
  const tr = state.tr;
  forEachTaskSpan(state.doc, (span) => {
    if (span.taskId === taskId) tr.removeMark(span.from, span.to, span.mark);
  });
  tr.setSelection(TextSelection.create(tr.doc, range.from));
  dispatch(tr);
  return true;
}

/**
 * Turns the range into a new task: fresh ids, the highlight over the whole
 * range (replacing any other task's there), then `addTask` through
 * `onCreate`. Blank text creates nothing. The caller collapses the selection.
 */
export function pinRangeAsTask(
  state: EditorState,
  dispatch: Dispatch,
  range: DocRange,
  onCreate: (taskId: string, markId: string, text: string) => void,
): TaskRef | null {
  const type = state.schema.marks[TASK_MARK];
  const from = Math.max(0, Math.min(range.from, range.to));
  const to = Math.min(state.doc.content.size, Math.max(range.from, range.to));
  if (!type || from >= to) return null;
  const text = state.doc.textBetween(from, to, " ", "").trim();
  if (!text) return null;
  const ref = { taskId: newId(), markId: newId() };
  const tr = state.tr.removeMark(from, to, type);
  addMarkToText(tr, from, to, type.create(ref));
  tr.setSelection(TextSelection.create(tr.doc, to));
  dispatch(tr);
  onCreate(ref.taskId, ref.markId, text);
  return ref;
}
