import { useEffect, useState } from "react";
import { invoke } from "../../bridge";
import { useStore } from "../../store";
import { recentProjectHits } from "./recentProjects";
import type { SearchGroup } from "./searchTypes";

/**
 * The groups for a query: the core's search, asked again on every keystroke
 * and whenever projects or folders change while open; the recent projects
 * for an empty query. A late answer to an older query is dropped.
 */
export function useSearchResults(query: string): SearchGroup[] {
  const projects = useStore((s) => s.projects);
  const folders = useStore((s) => s.folders);
  const [groups, setGroups] = useState<SearchGroup[]>([]);
  const trimmed = query.trim();
  useEffect(() => {
    if (!trimmed) {
      const recent = recentProjectHits(projects);
      setGroups(recent.length ? [{ kind: "recent", hits: recent }] : []);
      return;
    }
    let live = true;
    invoke("search", { query: trimmed })
      .then((result) => live && setGroups(Array.isArray(result) ? result : []))
      .catch((e: unknown) => {
        console.error("[search] failed", e);
        if (live) setGroups([]);
      });
    return () => {
      live = false;
    };
  }, [trimmed, projects, folders]);
  return groups;
}
