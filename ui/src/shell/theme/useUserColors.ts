import { useEffect } from "react";
import { useStore } from "../../store";
import { applyProperties, userColorProperties, type ColorMap, type ColorSettings, type StatusKey } from "./userColors";

/**
 * Sets the user's status, priority and overdue colours on the root element;
 * the project in view (the active project on the project view) overrides the
 * status colours with its own.
 */
export function useUserColors(): void {
  const colors = useStore((s) => s.colors) as ColorSettings | undefined;
  const projectStatus = useStore((s) => {
    if (s.activeView !== "project" || typeof s.activeProjectId !== "string") return null;
    const project = s.projects.find((p) => p.id === s.activeProjectId);
    return (project?.statusColors ?? null) as ColorMap<StatusKey> | null;
  });
  useEffect(() => {
    applyProperties(userColorProperties(colors, projectStatus));
  }, [colors, projectStatus]);
}
