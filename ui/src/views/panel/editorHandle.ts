// The open editor of one project, with the operations the panel uses. Some
// operations are newer than others; missing ones fall back to the core.

import type { JSONContent } from "@tiptap/core";
import { getOpenEditor, type OpenEditorHandle } from "../../documents";

export type PanelEditor = OpenEditorHandle &
  Partial<{
    taskFragment(taskId: string): JSONContent[];
    removeTaskHighlight(taskId: string): boolean;
    hasTask(taskId: string): boolean;
    taskIdsInDocumentOrder(): string[];
  }>;

/** The open editor when it shows `projectId`, else null. */
export function editorFor(projectId: string): PanelEditor | null {
  const editor = getOpenEditor() as PanelEditor | null;
  return editor && editor.projectId === projectId ? editor : null;
}
