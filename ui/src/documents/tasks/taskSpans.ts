import type { Mark, MarkType, Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";
import { isTaskAttrs } from "../schema/taskHighlight";

export const TASK_MARK = "taskHighlight";

/** One text node carrying a task highlight with both ids. */
export interface TaskSpan {
  taskId: string;
  markId: string;
  from: number;
  to: number;
  /** Start of the textblock holding the span (identifies the block). */
  blockStart: number;
  mark: Mark;
  text: string;
}

export function taskMarkOf(marks: readonly Mark[], type?: MarkType): Mark | undefined {
  for (const mark of marks) {
    if ((type ? mark.type === type : mark.type.name === TASK_MARK) && isTaskAttrs(mark.attrs)) return mark;
  }
  return undefined;
}

/**
 * Calls `visit` for every text node with a task highlight between `from` and
 * `to` (the whole document by default), in document order. Textblocks are
 * walked child by child, so a large document costs one pass over its blocks.
 */
export function forEachTaskSpan(doc: PMNode, visit: (span: TaskSpan) => void, from = 0, to = doc.content.size): void {
  const type = doc.type.schema.marks[TASK_MARK];
  if (!type) return;
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return !node.isLeaf;
    const blockStart = pos + 1;
    let offset = blockStart;
    node.forEach((child) => {
      const start = offset;
      offset += child.nodeSize;
      if (!child.isText || offset <= from || start >= to) return;
      const mark = taskMarkOf(child.marks, type);
      if (!mark) return;
      visit({ taskId: mark.attrs.taskId, markId: mark.attrs.markId, from: start, to: offset, blockStart, mark, text: child.text ?? "" });
    });
    return false;
  });
}

export function collectTaskSpans(doc: PMNode): TaskSpan[] {
  const spans: TaskSpan[] = [];
  forEachTaskSpan(doc, (span) => spans.push(span));
  return spans;
}

/** True when any text between the positions carries a task highlight. */
export function rangeHasTaskSpan(doc: PMNode, from: number, to: number): boolean {
  let found = false;
  const type = doc.type.schema.marks[TASK_MARK];
  if (!type || from >= to) return false;
  doc.nodesBetween(from, to, (node) => {
    if (found) return false;
    if (node.isText && taskMarkOf(node.marks, type)) found = true;
    return !found;
  });
  return found;
}

/** Adds the mark to the text nodes between the positions only (inline leaves never carry a highlight). */
export function addMarkToText(tr: Transaction, from: number, to: number, mark: Mark): void {
  const ranges: Array<[number, number]> = [];
  tr.doc.nodesBetween(from, to, (node, pos) => {
    if (node.isText) {
      if (!mark.isInSet(node.marks)) ranges.push([Math.max(pos, from), Math.min(pos + node.nodeSize, to)]);
      return false;
    }
    return true;
  });
  for (const [a, b] of ranges) tr.addMark(a, b, mark);
}
