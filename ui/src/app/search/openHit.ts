import { storeActions } from "../../shell/actions";
import { setPendingHeading } from "../../shell/navigation";
import { navigate, projectHref, taskHref } from "../../shell/routes";
import { getStoreMirror } from "../../store";
import type { SearchHit } from "./searchTypes";

/** Goes where a hit points: a project, a task, a heading (through the pending heading), or opens a folder. */
export function openHit(hit: SearchHit): void {
  switch (hit.kind) {
    case "project":
    case "text":
      if (hit.projectId) navigate(projectHref(hit.projectId));
      return;
    case "task":
      if (hit.projectId && hit.taskId) navigate(taskHref(hit.projectId, hit.taskId));
      return;
    case "heading":
      if (!hit.projectId) return;
      setPendingHeading({ projectId: hit.projectId, occurrence: hit.headingOcc ?? 0 });
      navigate(projectHref(hit.projectId));
      return;
    case "folder": {
      const folder = getStoreMirror().state.folders.find((f) => f.id === hit.folderId);
      if (folder && !folder.isOpen) void storeActions.toggleFolder(folder.id);
      return;
    }
  }
}
