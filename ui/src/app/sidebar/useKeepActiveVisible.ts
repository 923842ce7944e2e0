import { useEffect } from "react";
import { storeActions } from "../../shell/actions";
import { getStoreMirror, useStore } from "../../store";

/** Opens the folders above the active project whenever it (or the view) changes. */
export function useKeepActiveVisible(): void {
  const activeProjectId = useStore((s) => s.activeProjectId);
  const activeView = useStore((s) => s.activeView);
  useEffect(() => {
    if (activeView !== "project" || typeof activeProjectId !== "string") return;
    const project = getStoreMirror().state.projects.find((p) => p.id === activeProjectId);
    if (project?.folderId) void storeActions.ensureFolderPathOpen(project.folderId);
  }, [activeProjectId, activeView]);
}
