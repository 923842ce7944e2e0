import type { Editor } from "@tiptap/core";
import { firstImageFile, insertImageFile } from "./insertImage";

/**
 * Pasted and dropped picture files (the first image of the clipboard or the
 * drop) are stored through the core and inserted at the caret instead of the
 * normal paste or drop. Listens on `mount` in the capture phase, before the
 * editor sees the event; returns the function that stops listening.
 */
export function attachImageDrops(mount: HTMLElement, editor: Editor): () => void {
  const take = (event: Event, file: File | null) => {
    if (!file || !editor.isEditable) return;
    event.preventDefault();
    event.stopPropagation();
    void insertImageFile(editor, file);
  };
  const onPaste = (event: ClipboardEvent) => take(event, firstImageFile(Array.from(event.clipboardData?.items ?? [])));
  const onDrop = (event: DragEvent) => take(event, firstImageFile(Array.from(event.dataTransfer?.files ?? [])));
  mount.addEventListener("paste", onPaste, true);
  mount.addEventListener("drop", onDrop, true);
  return () => {
    mount.removeEventListener("paste", onPaste, true);
    mount.removeEventListener("drop", onDrop, true);
  };
}
