import type { Node as PMNode } from "@tiptap/pm/model";
import { ReplaceStep, StepMap } from "@tiptap/pm/transform";

/** The one replace step that turns `from` into `to` (common start and end kept), or null when they are equal. */
export function diffStep(from: PMNode, to: PMNode): ReplaceStep | null {
  const start = from.content.findDiffStart(to.content);
  if (start === null) return null;
  let { a: endA, b: endB } = from.content.findDiffEnd(to.content)!;
  // Repeated content lets the common end reach back past the start.
  const overlap = start - Math.min(endA, endB);
  if (overlap > 0) {
    endA += overlap;
    endB += overlap;
  }
  return new ReplaceStep(start, endA, to.slice(start, endB));
}

/**
 * Replays the unsaved local edit (`base` → `local`) on top of a document
 * rewritten from outside (`base` → `remote`). Returns null when the two
 * changes touch the same stretch of `base` or the replay does not fit.
 */
export function rebaseLocalEdit(base: PMNode, local: PMNode, remote: PMNode): PMNode | null {
  const mine = diffStep(base, local);
  if (!mine) return remote;
  const theirs = diffStep(base, remote);
  if (!theirs) return local;
  if (mine.from < theirs.to && theirs.from < mine.to) return null;
  const mapped = mine.map(theirs.getMap());
  if (!mapped) return null;
  const result = mapped.apply(remote);
  return result.failed || !result.doc ? null : result.doc;
}

/** Where positions of `from` end up in `to`, for carrying the selection over a reload. */
export function mappingBetween(from: PMNode, to: PMNode): StepMap {
  return diffStep(from, to)?.getMap() ?? StepMap.empty;
}
