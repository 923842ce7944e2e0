import type { MirrorProject } from "../../store";
import type { SearchHit } from "./searchTypes";

/** The seven projects changed last, newest first, as project rows without emphasis. */
export function recentProjectHits(projects: readonly MirrorProject[], count = 7): SearchHit[] {
  return [...projects]
    .sort((a, b) => (b.updatedAt ?? b.createdAt ?? 0) - (a.updatedAt ?? a.createdAt ?? 0))
    .slice(0, count)
    .map((p) => ({ kind: "project", key: `p:${p.id}`, label: p.name, labelRanges: [], score: 0, title: p.name, projectId: p.id }));
}
