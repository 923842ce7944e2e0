import type { Editor } from "@tiptap/core";
import { useEffect } from "react";
import { PENDING_HEADING_EVENT, takePendingHeading } from "../../shell/navigation";
import { parseRoute } from "../../shell/routes";
import { revealDocumentEnd, revealHeading, revealTaskFromRoute } from "./highlightReveal";

const READY_DELAY_MS = 50;

/**
 * Once the document is loaded (50 ms later) and on every fragment change: a
 * task route reveals the task, a project route the document's end; a pending
 * heading from the search palette is revealed the same way.
 */
export function useRevealOnRoute(editor: Editor | null, projectId: string, loadedProject: string | null): void {
  useEffect(() => {
    if (!editor || loadedProject !== projectId) return;
    const applyRoute = () => {
      if (editor.isDestroyed) return;
      const route = parseRoute(window.location.hash);
      if (route.kind === "task" && route.projectId === projectId) revealTaskFromRoute(editor, route.taskId);
      else if (route.kind === "project" && route.projectId === projectId) revealDocumentEnd(editor);
    };
    const applyHeading = () => {
      if (editor.isDestroyed) return;
      const pending = takePendingHeading(projectId);
      if (pending) revealHeading(editor, pending.occurrence);
    };
    const timer = setTimeout(() => {
      applyRoute();
      applyHeading();
    }, READY_DELAY_MS);
    window.addEventListener("hashchange", applyRoute);
    window.addEventListener(PENDING_HEADING_EVENT, applyHeading);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("hashchange", applyRoute);
      window.removeEventListener(PENDING_HEADING_EVENT, applyHeading);
    };
  }, [editor, projectId, loadedProject]);
}
