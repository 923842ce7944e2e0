import { useEffect, useState } from "react";
import { invoke, type Section } from "../../bridge";
import { getStoreMirror } from "../../store";

export type { Section };

/** The project's task → heading map while `enabled`; refetched when the document changes. */
export function useSectionMap(projectId: string, enabled: boolean): Record<string, Section> {
  const [map, setMap] = useState<Record<string, Section>>({});
  useEffect(() => {
    if (!enabled) {
      setMap({});
      return;
    }
    let live = true;
    const load = () =>
      invoke("sectionMap", { projectId })
        .then((m) => live && setMap(m))
        .catch((e: unknown) => console.error("[views] sectionMap failed", e));
    void load();
    const stop = getStoreMirror().onContentChanged(({ content }) => {
      if (content.includes(projectId)) void load();
    });
    return () => {
      live = false;
      stop();
    };
  }, [projectId, enabled]);
  return map;
}
