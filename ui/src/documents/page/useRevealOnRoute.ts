import type { Editor } from "@tiptap/core";
import { useEffect } from "react";
import { PENDING_HEADING_EVENT, takePendingHeading } from "../../shell/navigation";
import { parseRoute } from "../../shell/routes";
import { revealDocumentEnd, revealHeading, revealTaskFromRoute } from "./highlightReveal";

const READY_DELAY_MS = 50;

/**
 * Once the document is loaded (50 ms later, unless the user has clicked or
 * typed in it meanwhile) and on every fragment change: a task route reveals
 * the task, a project route the document's end; a pending heading from the
 * search palette is revealed the same way.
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
    // A caret the user placed in the first moments wins over the route's:
    // on a slow start the reveal would otherwise move it away from under them.
    const dom = editor.view.dom;
    let userActed = false;
    const acted = () => (userActed = true);
    const stopWatching = () => {
      dom.removeEventListener("mousedown", acted, true);
      dom.removeEventListener("keydown", acted, true);
    };
    dom.addEventListener("mousedown", acted, true);
    dom.addEventListener("keydown", acted, true);
    const timer = setTimeout(() => {
      stopWatching();
      if (!userActed) applyRoute();
      applyHeading();
    }, READY_DELAY_MS);
    window.addEventListener("hashchange", applyRoute);
    window.addEventListener(PENDING_HEADING_EVENT, applyHeading);
    return () => {
      stopWatching();
      clearTimeout(timer);
      window.removeEventListener("hashchange", applyRoute);
      window.removeEventListener(PENDING_HEADING_EVENT, applyHeading);
    };
  }, [editor, projectId, loadedProject]);
}
