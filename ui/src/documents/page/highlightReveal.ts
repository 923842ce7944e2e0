import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { scrollCaretIntoView } from "../editor/scrollCaretIntoView";
import { forEachTaskSpan } from "../tasks/taskSpans";
import { findTaskRange } from "../tasks/taskQueries";

export const FLASH_MS = 1400;
export const HOVER_MS = 1200;

function highlightElements(editor: Editor, taskId: string): HTMLElement[] {
  return Array.from(editor.view.dom.querySelectorAll<HTMLElement>(`mark.task-highlight[data-task-id="${CSS.escape(taskId)}"]`));
}

// A route applied late (50 ms after the editor is ready) must not pull focus
// out of a dialog the user opened meanwhile, such as the search palette.
function focusUnlessDialogOpen(editor: Editor): void {
  if (document.querySelector('[aria-modal="true"]')) return;
  editor.view.focus();
}

function markFor(elements: HTMLElement[], className: string, ms: number): void {
  for (const el of elements) {
    el.classList.remove(className);
    // Restart the animation when the same task is revealed twice in a row.
    void el.offsetWidth;
    el.classList.add(className);
    setTimeout(() => el.classList.remove(className), ms);
  }
}

/** A task route: caret right after the task's first text, focus, scroll, and a flash. */
export function revealTaskFromRoute(editor: Editor, taskId: string): boolean {
  let end: number | null = null;
  forEachTaskSpan(editor.state.doc, (span) => {
    if (end === null && span.taskId === taskId) end = span.to;
  });
  if (end === null) return false;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end)));
  focusUnlessDialogOpen(editor);
  scrollCaretIntoView(editor.view);
  markFor(highlightElements(editor, taskId), "task-flash", FLASH_MS);
  return true;
}

/** A project route: caret at the document's end, focus, scroll. */
export function revealDocumentEnd(editor: Editor): void {
  const end = TextSelection.atEnd(editor.state.doc);
  editor.view.dispatch(editor.state.tr.setSelection(end));
  focusUnlessDialogOpen(editor);
  scrollCaretIntoView(editor.view);
}

/** From the task panel: caret after the task's last text without scrolling, "hovered" for a moment, first part to the middle. */
export function revealTaskFromPanel(editor: Editor, taskId: string): boolean {
  const range = findTaskRange(editor.state.doc, taskId);
  if (!range) return false;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, range.to)));
  // The view focuses without scrolling; the smooth scroll below places the task.
  editor.view.focus();
  const elements = highlightElements(editor, taskId);
  markFor(elements, "hovered", HOVER_MS);
  elements[0]?.scrollIntoView({ behavior: "smooth", block: "center" });
  return true;
}

/** The occurrence-th heading with non-blank text (all levels, document order): caret at its start. */
export function revealHeading(editor: Editor, occurrence: number): boolean {
  let seen = 0;
  let target: number | null = null;
  editor.state.doc.descendants((node, pos) => {
    if (target !== null) return false;
    if (node.type.name === "heading") {
      if (node.textContent.trim()) {
        if (seen === occurrence) target = pos + 1;
        seen++;
      }
      return false;
    }
    return true;
  });
  if (target === null) return false;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, target)));
  editor.view.focus();
  scrollCaretIntoView(editor.view);
  return true;
}
