import type { Editor } from "@tiptap/core";
import { firstImageFile, insertImageFile } from "./insertImage";

const carriesFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes("Files");

/**
 * Pasted picture files (on the editor) and dropped ones (anywhere on the
 * project page, margins included) are stored through the core and inserted at
 * the caret instead of the normal paste or drop; the first picture of the
 * clipboard or the drop is taken. A dropped file that is no picture is
 * refused, never left to the browser, which would open it in place of the
 * page. Listens in the capture phase, before the editor sees the event;
 * returns the function that stops listening.
 */
export function attachImageDrops(page: HTMLElement, mount: HTMLElement, editor: Editor): () => void {
  const onPaste = (event: ClipboardEvent) => {
    const file = firstImageFile(Array.from(event.clipboardData?.items ?? []));
    if (!file || !editor.isEditable) return;
    event.preventDefault();
    event.stopPropagation();
    void insertImageFile(editor, file);
  };
  const onDragOver = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = editor.isEditable ? "copy" : "none";
  };
  const onDrop = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    const file = firstImageFile(Array.from(event.dataTransfer?.files ?? []));
    if (file && editor.isEditable) void insertImageFile(editor, file);
  };
  mount.addEventListener("paste", onPaste, true);
  page.addEventListener("dragover", onDragOver, true);
  page.addEventListener("drop", onDrop, true);
  return () => {
    mount.removeEventListener("paste", onPaste, true);
    page.removeEventListener("dragover", onDragOver, true);
    page.removeEventListener("drop", onDrop, true);
  };
}
