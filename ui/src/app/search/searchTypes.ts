import type { SearchGroup, SearchHit, SearchKind } from "../../bridge";

export type { SearchGroup, SearchHit, SearchKind };

export const GROUP_CAPTION: Record<SearchGroup["kind"], string> = {
  recent: "search.recent",
  project: "search.group.project",
  heading: "search.group.heading",
  task: "search.group.task",
  text: "search.group.text",
  folder: "search.group.folder",
};

/** Splits a label into plain and emphasised parts by its [start, end) ranges (UTF-16 offsets). */
export function emphasise(label: string, ranges: readonly [number, number][]): { text: string; strong: boolean }[] {
  const sorted = ranges
    .map(([s, e]) => [Math.max(0, s), Math.min(label.length, e)] as const)
    .filter(([s, e]) => e > s)
    .sort((a, b) => a[0] - b[0]);
  const parts: { text: string; strong: boolean }[] = [];
  let at = 0;
  for (const [s, e] of sorted) {
    if (s < at) continue;
    if (s > at) parts.push({ text: label.slice(at, s), strong: false });
    parts.push({ text: label.slice(s, e), strong: true });
    at = e;
  }
  if (at < label.length) parts.push({ text: label.slice(at), strong: false });
  // Adjacent emphasised parts (a subsequence match) read as one.
  return parts.reduce<{ text: string; strong: boolean }[]>((out, p) => {
    const last = out.at(-1);
    if (last && last.strong === p.strong) last.text += p.text;
    else out.push({ ...p });
    return out;
  }, []);
}
