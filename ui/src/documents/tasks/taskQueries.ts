import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorState } from "@tiptap/pm/state";
import type { JSONContent } from "@tiptap/core";
import { forEachTaskSpan, taskMarkOf, TASK_MARK } from "./taskSpans";

export interface DocRange {
  from: number;
  to: number;
}

export interface TaskRef {
  taskId: string;
  markId: string;
}

/** From the smallest start to the largest end of the task's spans anywhere in the document. */
export function findTaskRange(doc: PMNode, taskId: string): DocRange | null {
  let from = Infinity;
  let to = -Infinity;
  forEachTaskSpan(doc, (span) => {
    if (span.taskId !== taskId) return;
    from = Math.min(from, span.from);
    to = Math.max(to, span.to);
  });
  return from === Infinity ? null : { from, to };
}

/**
 * The task under the selection. A caret right after a task's last character
 * is not in it (the highlight is not inclusive); a range must consist of one
 * task's text, blanks aside.
 */
export function taskAtSelection(state: EditorState): TaskRef | null {
  const { selection, doc } = state;
  if (selection.empty) {
    const mark = taskMarkOf(selection.$from.marks());
    return mark ? { taskId: mark.attrs.taskId, markId: mark.attrs.markId } : null;
  }
  let found: TaskRef | null = null;
  let ok = true;
  doc.nodesBetween(selection.from, selection.to, (node) => {
    if (!ok) return false;
    if (!node.isText) return true;
    if (!(node.text ?? "").trim()) return false;
    const mark = taskMarkOf(node.marks);
    if (!mark || (found && found.taskId !== mark.attrs.taskId)) ok = false;
    else found ??= { taskId: mark.attrs.taskId, markId: mark.attrs.markId };
    return false;
  });
  return ok ? found : null;
}

/** Distinct task ids highlighted between the positions, in document order. */
export function tasksInRange(doc: PMNode, from: number, to: number): string[] {
  if (from >= to) return [];
  const ids: string[] = [];
  const seen = new Set<string>();
  forEachTaskSpan(
    doc,
    (span) => {
      if (!seen.has(span.taskId)) {
        seen.add(span.taskId);
        ids.push(span.taskId);
      }
    },
    from,
    to,
  );
  return ids;
}

/** Copies of the task's text nodes with all their marks, in document order. */
export function taskFragment(doc: PMNode, taskId: string): JSONContent[] {
  const nodes: JSONContent[] = [];
  doc.descendants((node) => {
    if (node.isText && node.marks.some((m) => m.type.name === TASK_MARK && m.attrs.taskId === taskId)) nodes.push(node.toJSON());
    return true;
  });
  return nodes;
}

/** Task ids in the order their highlights first occur (the task panel's document order). */
export function taskIdsInDocumentOrder(doc: PMNode): string[] {
  return tasksInRange(doc, 0, doc.content.size);
}
