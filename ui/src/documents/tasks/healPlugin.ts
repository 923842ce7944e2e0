import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { addMarkToText, forEachTaskSpan, rangeHasTaskSpan, taskMarkOf, type TaskSpan } from "./taskSpans";

export const taskHighlightHealKey = new PluginKey("taskHighlightHeal");
const MAX_PASSES = 8;

/**
 * The region the batch changed, widened to whole textblocks, in the old and
 * the new document. Typing away from any task leaves both free of task
 * highlights, and the heal (a walk over the whole document) is skipped.
 */
export function changeTouchesTasks(before: PMNode, after: PMNode): boolean {
  const start = before.content.findDiffStart(after.content);
  if (start == null) return false;
  const end = before.content.findDiffEnd(after.content);
  if (!end) return true;
  const widen = (doc: PMNode, from: number, to: number): [number, number] => {
    const a = doc.resolve(Math.min(from, doc.content.size));
    const b = doc.resolve(Math.min(Math.max(to, from), doc.content.size));
    return [a.parent.isTextblock ? a.start() : a.pos, b.parent.isTextblock ? b.end() : b.pos];
  };
  const [oldFrom, oldTo] = widen(before, start, end.a);
  const [newFrom, newTo] = widen(after, start, end.b);
  return rangeHasTaskSpan(before, Math.max(0, oldFrom - 1), Math.min(before.content.size, oldTo + 1)) ||
    rangeHasTaskSpan(after, Math.max(0, newFrom - 1), Math.min(after.content.size, newTo + 1));
}

/**
 * One pass of the heal: each task (by mark id) keeps only its first block,
 * filled from its first span to its last span there. Returns whether the
 * transaction changed. Fills that overlap an earlier fix of this pass wait
 * for the next pass, which reads the document as fixed.
 */
function healPass(tr: Transaction): boolean {
  const groups = new Map<string, TaskSpan[]>();
  forEachTaskSpan(tr.doc, (span) => {
    const group = groups.get(span.markId);
    if (group) group.push(span);
    else groups.set(span.markId, [span]);
  });
  const fixed: Array<[number, number]> = [];
  let changed = false;
  for (const spans of groups.values()) {
    const first = spans[0]!;
    let end = first.to;
    for (const span of spans) if (span.blockStart === first.blockStart) end = Math.max(end, span.to);
    const strays = spans.filter((span) => span.blockStart !== first.blockStart);
    if (!needsFill(tr.doc, first, end) && strays.length === 0) continue;
    if (fixed.some(([a, b]) => first.from < b && end > a)) continue;
    addMarkToText(tr, first.from, end, first.mark);
    for (const span of strays) tr.removeMark(span.from, span.to, span.mark);
    fixed.push([first.from, end]);
    changed = true;
  }
  return changed;
}

/** True when some text between the positions lacks exactly this highlight. */
function needsFill(doc: PMNode, first: TaskSpan, end: number): boolean {
  let gap = false;
  doc.nodesBetween(first.from, end, (node) => {
    if (gap) return false;
    if (node.isText) {
      const mark = taskMarkOf(node.marks);
      if (!mark || !mark.eq(first.mark)) gap = true;
      return false;
    }
    return true;
  });
  return gap;
}

/** Keeps every task's highlight whole and inside one textblock after each edit. */
export const TaskHighlightHeal = Extension.create({
  name: "taskHighlightHeal",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: taskHighlightHealKey,
        appendTransaction(transactions, oldState, newState) {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          if (transactions.some((tr) => tr.getMeta("preventUpdate"))) return null;
          if (!changeTouchesTasks(oldState.doc, newState.doc)) return null;
          const tr = newState.tr;
          let changed = false;
          for (let pass = 0; pass < MAX_PASSES && healPass(tr); pass++) changed = true;
          return changed ? tr : null;
        },
      }),
    ];
  },
});
