import type { Node as PMNode } from "@tiptap/pm/model";
import { forEachTaskSpan } from "./taskSpans";

/** Where a batch of steps changed the document, as seen by the task rules. */
export interface ChangeRegion {
  /** The changed region, widened to whole textblocks, in the old and the new document. */
  old: [number, number];
  new: [number, number];
  /** Both ends of the change sit in one textblock (typing, deleting inside a line). */
  singleBlock: boolean;
  /** Task ids highlighted in the region before and after. */
  oldTaskIds: Set<string>;
  newTaskIds: Set<string>;
}

function widen(doc: PMNode, from: number, to: number): { range: [number, number]; block: number | null } {
  const a = doc.resolve(Math.min(from, doc.content.size));
  const b = doc.resolve(Math.min(Math.max(to, from), doc.content.size));
  const start = a.parent.isTextblock ? a.start() : a.pos;
  const end = b.parent.isTextblock ? b.end() : b.pos;
  const block = a.parent.isTextblock && b.parent.isTextblock && a.start() === b.start() ? a.start() : null;
  return { range: [start, end], block };
}

function idsIn(doc: PMNode, [from, to]: [number, number]): Set<string> {
  const ids = new Set<string>();
  if (from < to) forEachTaskSpan(doc, (span) => ids.add(span.taskId), from, to);
  return ids;
}

/** The region two documents differ in; null when they are equal. Costs a walk down the changed path only. */
export function changeRegion(before: PMNode, after: PMNode): ChangeRegion | null {
  const start = before.content.findDiffStart(after.content);
  if (start == null) return null;
  const end = before.content.findDiffEnd(after.content) ?? { a: before.content.size, b: after.content.size };
  const old = widen(before, start, Math.max(start, end.a));
  const now = widen(after, start, Math.max(start, end.b));
  return {
    old: old.range,
    new: now.range,
    singleBlock: old.block !== null && now.block !== null && old.block === now.block,
    oldTaskIds: idsIn(before, old.range),
    newTaskIds: idsIn(after, now.range),
  };
}

export function regionTouchesTasks(region: ChangeRegion | null): boolean {
  return !!region && (region.oldTaskIds.size > 0 || region.newTaskIds.size > 0);
}
