import type { Editor } from "@tiptap/core";
import { t } from "../../shell/i18n";
import { storeImage } from "../schema/imageRefs";
import { showToast } from "./pageServices";

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(file);
  });
}

/** Stores the picture through the core and inserts it at `at` (the caret when not given). */
export async function insertImageFile(editor: Editor, file: File, at?: number): Promise<boolean> {
  try {
    const dataUrl = await readAsDataUrl(file);
    const src = await storeImage(dataUrl);
    if (editor.isDestroyed) return false;
    const node = { type: "image", attrs: { src, alt: file.name || null } };
    const pos = at ?? editor.state.selection.to;
    return editor.chain().focus().insertContentAt(Math.min(pos, editor.state.doc.content.size), node).run();
  } catch (e) {
    console.error("[editor] image insert failed", e);
    showToast(t("editor.imageInsertFailed"), "error");
    return false;
  }
}

export function firstImageFile(items: Iterable<{ type: string; getAsFile?: () => File | null } | File>): File | null {
  for (const item of items) {
    if (!item.type.startsWith("image/")) continue;
    const file = item instanceof File ? item : (item.getAsFile?.() ?? null);
    if (file) return file;
  }
  return null;
}
