import type { JSONContent } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";

/** The text of the first top-level level-1 heading, trimmed; null when there is none or it is blank. */
export function documentTitle(doc: PMNode): string | null {
  for (let i = 0; i < doc.childCount; i++) {
    const block = doc.child(i);
    if (block.type.name !== "heading" || block.attrs.level !== 1) continue;
    let text = "";
    block.forEach((child) => {
      if (child.isText) text += child.text;
    });
    return text.trim() || null;
  }
  return null;
}

/** The same rule on the stored JSON form. */
export function documentTitleOfJson(doc: JSONContent): string | null {
  for (const block of doc.content ?? []) {
    if (block.type !== "heading" || (block.attrs?.level ?? 1) !== 1) continue;
    const text = (block.content ?? []).map((c) => (c.type === "text" ? (c.text ?? "") : "")).join("");
    return text.trim() || null;
  }
  return null;
}
