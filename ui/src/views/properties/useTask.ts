import { useStore, type MirrorTask } from "../../store";

/** The stored task, live: null once it is gone. */
export function useTask(projectId: string, taskId: string): MirrorTask | null {
  return useStore((s) => s.projects.find((p) => p.id === projectId)?.tasks.find((t) => t.id === taskId) ?? null);
}
