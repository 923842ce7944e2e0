import type { Editor } from "@tiptap/core";
import { invoke } from "../../bridge";
import { t } from "../../shell/i18n";
import { showToast } from "./pageServices";

interface SaveFilePicker {
  showSaveFilePicker(options: {
    suggestedName: string;
    types: Array<{ description: string; accept: Record<string, string[]> }>;
  }): Promise<{ createWritable(): Promise<{ write(data: Blob): Promise<void>; close(): Promise<void> }> }>;
}

function download(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** Saves text through the platform's save dialog when there is one, else as a download. */
export async function saveTextFile(text: string, fileName: string): Promise<void> {
  const blob = new Blob([text], { type: "text/markdown" });
  const picker = (window as unknown as Partial<SaveFilePicker>).showSaveFilePicker;
  if (picker) {
    try {
      const handle = await picker.call(window, {
        suggestedName: fileName,
        types: [{ description: "Markdown", accept: { "text/markdown": [".md"] } }],
      });
      const out = await handle.createWritable();
      await out.write(blob);
      await out.close();
      return;
    } catch (e) {
      if (e instanceof DOMException && e.name === "AbortError") return;
    }
  }
  download(blob, fileName);
}

/** The core writes the project as Markdown (the pending edit is saved first, so it is included). */
export async function exportMarkdown(projectId: string, flush: () => void): Promise<void> {
  try {
    flush();
    const { text, fileName } = await invoke("exportProjectMarkdown", { id: projectId });
    await saveTextFile(text, fileName);
  } catch (e) {
    console.error("Markdown export failed", e);
    showToast(t("settings.exportFailed"), "error");
  }
}

/** Inserts Markdown at the caret as one ordinary (undoable) edit; returns the number of blocks. */
export async function importMarkdownAtCursor(editor: Editor, text: string): Promise<number> {
  const { html, count } = await invoke("markdownToPmHtml", { text });
  const at = editor.state.selection.from;
  if (!editor.chain().focus().insertContentAt(at, html).run()) throw new Error("the Markdown could not be inserted");
  return count;
}

export async function importMarkdownFile(editor: Editor, file: File): Promise<void> {
  try {
    const count = await importMarkdownAtCursor(editor, await file.text());
    showToast(t("projectActions.importDone", { count }));
  } catch (e) {
    console.error("Markdown import failed", e);
    showToast(t("projectActions.importFailed"), "error");
  }
}
