import { useEffect, useState } from "react";
import { invoke, type Backlink } from "../../bridge";
import { useStore } from "../../store";

export type { Backlink };

/** Projects whose documents mention the task, most mentions first; refetched when the projects change. */
export function useBacklinks(taskId: string): Backlink[] {
  const projects = useStore((s) => s.projects);
  const [links, setLinks] = useState<Backlink[]>([]);
  useEffect(() => {
    let live = true;
    invoke("mentionBacklinks", { taskId })
      .then((rows) => live && setLinks(rows))
      .catch((e: unknown) => console.error("[views] backlinks failed", e));
    return () => {
      live = false;
    };
  }, [taskId, projects]);
  return links;
}
