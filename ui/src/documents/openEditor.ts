// The one editor that is open on the project page, reachable by other views
// (the task panel renames, deletes and reveals through it so that undo and
// reconciliation see those changes as editor transactions).
export interface OpenEditorHandle {
  readonly projectId: string;
  /** Replaces the text under the task's highlight; false when the task has no highlight. */
  replaceTaskText(taskId: string, text: string): boolean;
  /** Deletes the highlighted span as an undoable edit; false when not found. */
  deleteTaskSpan(taskId: string): boolean;
  /** Scrolls the task's highlight into view, selects it and flashes it. */
  revealTask(taskId: string): boolean;
}

type Listener = () => void;
type TaskFocusListener = (projectId: string, taskId: string) => void;

let current: OpenEditorHandle | null = null;
const listeners = new Set<Listener>();
const taskFocusListeners = new Set<TaskFocusListener>();

export function getOpenEditor(): OpenEditorHandle | null {
  return current;
}

export function setOpenEditor(handle: OpenEditorHandle | null): void {
  current = handle;
  for (const listener of listeners) listener();
}

export function subscribeOpenEditor(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Called by the editor when the caret enters a task highlight. */
export function announceTaskFocus(projectId: string, taskId: string): void {
  for (const listener of taskFocusListeners) listener(projectId, taskId);
}

/** The task panel listens to reveal the row of the highlight the caret is in. */
export function onTaskFocus(listener: TaskFocusListener): () => void {
  taskFocusListeners.add(listener);
  return () => taskFocusListeners.delete(listener);
}
