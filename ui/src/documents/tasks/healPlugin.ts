import { Extension } from "@tiptap/core";
import type { Mark, Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { changeRegion, regionTouchesTasks } from "./changeRegion";
import { addMarkToText, forEachTaskSpan, type TaskSpan } from "./taskSpans";

export const taskHighlightHealKey = new PluginKey("taskHighlightHeal");
const MAX_PASSES = 8;

/** True when the change between the documents involves a task highlight. */
export function changeTouchesTasks(before: PMNode, after: PMNode): boolean {
  return regionTouchesTasks(changeRegion(before, after));
}

/**
 * One pass of the heal: each task (by mark id) keeps only its first block,
 * filled from its first span to its last span there. Returns whether the
 * transaction changed. Fills that overlap an earlier fix of this pass wait
 * for the next pass, which reads the document as fixed.
 */
function healPass(tr: Transaction, scope: [number, number] | null): boolean {
  const groups = new Map<string, TaskSpan[]>();
  const collect = (span: TaskSpan) => {
    const group = groups.get(span.markId);
    if (group) group.push(span);
    else groups.set(span.markId, [span]);
  };
  if (scope) forEachTaskSpan(tr.doc, collect, scope[0], scope[1]);
  else forEachTaskSpan(tr.doc, collect);
  const fixed: Array<[number, number]> = [];
  let changed = false;
  for (const spans of groups.values()) {
    const first = spans[0]!;
    const own = spans.filter((span) => span.blockStart === first.blockStart);
    const strays = spans.length === own.length ? [] : spans.filter((span) => span.blockStart !== first.blockStart);
    const end = own[own.length - 1]!.to;
    if (strays.length === 0 && !needsFill(tr.doc, own, first.mark)) continue;
    if (fixed.some(([a, b]) => first.from < b && end > a)) continue;
    addMarkToText(tr, first.from, end, first.mark);
    for (const span of strays) tr.removeMark(span.from, span.to, span.mark);
    fixed.push([first.from, end]);
    changed = true;
  }
  return changed;
}

/**
 * True when text inside the task's range in its block lacks exactly this
 * highlight: a span with another mark, or unmarked text in a gap between two
 * spans (inline leaves in a gap need nothing). Reads only that block.
 */
function needsFill(doc: PMNode, own: readonly TaskSpan[], mark: Mark): boolean {
  if (own.some((span) => !span.mark.eq(mark))) return true;
  for (let i = 1; i < own.length; i++) {
    const gapFrom = own[i - 1]!.to;
    const gapTo = own[i]!.from;
    if (gapFrom >= gapTo) continue;
    const block = doc.resolve(gapFrom).parent;
    const base = own[0]!.blockStart;
    let text = false;
    block.forEach((child, offset) => {
      const at = base + offset;
      if (!text && child.isText && at < gapTo && at + child.nodeSize > gapFrom) text = true;
    });
    if (text) return true;
  }
  return false;
}

/**
 * The whole-document heal as one step kept out of the undo history, or null
 * when the document already keeps every task in one block. Used after a
 * load: documents written elsewhere may break the rule.
 */
export function healWholeDocument(state: EditorState): Transaction | null {
  const tr = state.tr;
  let changed = false;
  for (let pass = 0; pass < MAX_PASSES && healPass(tr, null); pass++) changed = true;
  return changed ? tr.setMeta("addToHistory", false) : null;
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
          const region = changeRegion(oldState.doc, newState.doc);
          if (!region || !regionTouchesTasks(region)) return null;
          // A change inside one textblock cannot move a task into another block
          // (every task already lived in one block), so only that block is read.
          const scope = region.singleBlock ? region.new : null;
          const tr = newState.tr;
          let changed = false;
          for (let pass = 0; pass < MAX_PASSES && healPass(tr, scope); pass++) changed = true;
          return changed ? tr : null;
        },
      }),
    ];
  },
});
