import { getOpenEditor, type OpenEditorHandle } from "../../documents";

/** The open editor when it shows `projectId`, else null (another project, or still starting). */
export function editorFor(projectId: string): OpenEditorHandle | null {
  const editor = getOpenEditor();
  return editor && editor.projectId === projectId ? editor : null;
}
