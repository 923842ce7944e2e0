// The one editor that is open on the project page, reachable by other views
// (the task panel renames, deletes, moves and reveals through it so that undo
// and reconciliation see those changes as editor transactions). It lives below
// both the editor and the views so that neither has to import the other.
import type { JSONContent } from "@tiptap/core";

export interface OpenEditorHandle {
  readonly projectId: string;
  /** Replaces the text under the task's highlight (one undoable step); false when the task has no highlight. */
  replaceTaskText(taskId: string, text: string): boolean;
  /** Deletes the task's highlighted text in a step kept out of the undo history (the text is moving elsewhere); false when not found. */
  deleteTaskSpan(taskId: string): boolean;
  /** Puts the caret after the task, marks its highlight "hovered" for a moment and scrolls it to the middle. */
  revealTask(taskId: string): boolean;
  /** Copies of the task's text nodes with all their marks, in document order (for a move). */
  taskFragment(taskId: string): JSONContent[];
  /** Takes the highlight off the task's text, keeping the text (deleting from the panel, undoable); false when not found. */
  removeTaskHighlight(taskId: string): boolean;
  /** True when the document holds a highlight of the task. */
  hasTask(taskId: string): boolean;
  /** Task ids in the order their highlights first occur. */
  taskIdsInDocumentOrder(): string[];
}

type Listener = () => void;
type TaskFocusListener = (projectId: string, taskId: string) => void;

let current: OpenEditorHandle | null = null;
const listeners = new Set<Listener>();
const taskFocusListeners = new Set<TaskFocusListener>();

export function getOpenEditor(): OpenEditorHandle | null {
  return current;
}

/** The open editor when it shows `projectId`, else null (another project, or still starting). */
export function editorFor(projectId: string): OpenEditorHandle | null {
  return current && current.projectId === projectId ? current : null;
}

/** Called by the editor as it opens and closes; views read the handle through getOpenEditor/editorFor. */
export function setOpenEditor(handle: OpenEditorHandle | null): void {
  current = handle;
  for (const listener of listeners) listener();
}

export function subscribeOpenEditor(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Called by the editor when a highlight is clicked or the caret enters it. */
export function announceTaskFocus(projectId: string, taskId: string): void {
  for (const listener of taskFocusListeners) listener(projectId, taskId);
}

/** The task panel listens to make the highlight's task active. */
export function onTaskFocus(listener: TaskFocusListener): () => void {
  taskFocusListeners.add(listener);
  return () => taskFocusListeners.delete(listener);
}
