import type { JSONContent } from "@tiptap/core";
import { DOMParser as PMDOMParser, DOMSerializer, type Node as PMNode, type Schema } from "@tiptap/pm/model";

export const EMPTY_DOCUMENT: JSONContent = { type: "doc", content: [{ type: "paragraph" }] };

/**
 * Drops what the schema does not know: unknown marks go, unknown nodes give
 * way to their children, empty texts vanish. Nothing readable is lost.
 */
function sanitize(schema: Schema, node: JSONContent): JSONContent[] {
  if (node.type === "text") {
    if (typeof node.text !== "string" || node.text === "") return [];
    const marks = (node.marks ?? []).filter((m) => m && typeof m.type === "string" && schema.marks[m.type]);
    return [{ type: "text", text: node.text, ...(marks.length ? { marks } : {}) }];
  }
  const children = (Array.isArray(node.content) ? node.content : []).flatMap((child) => sanitize(schema, child));
  if (!node.type || !schema.nodes[node.type]) return children;
  return [{ ...node, content: children.length ? children : undefined }];
}

/**
 * The stored document as a node of the editor's schema. A document that
 * does not fit is read leniently (its HTML form parsed back), so an odd
 * stored document opens with its text instead of failing or coming up empty.
 */
export function readStoredDocument(schema: Schema, stored: unknown): { doc: PMNode; lenient: boolean } {
  const json = stored && typeof stored === "object" && (stored as JSONContent).type === "doc" ? (stored as JSONContent) : EMPTY_DOCUMENT;
  try {
    const doc = schema.nodeFromJSON(json);
    doc.check();
    return { doc, lenient: false };
  } catch {
    console.warn("[editor] dispatch failed, falling back to setContent");
  }
  const [clean] = sanitize(schema, json);
  let loose: PMNode;
  try {
    loose = schema.nodeFromJSON(clean ?? EMPTY_DOCUMENT);
  } catch (e) {
    console.error("[editor] stored document unreadable", e);
    return { doc: schema.nodeFromJSON(EMPTY_DOCUMENT), lenient: true };
  }
  const dom = DOMSerializer.fromSchema(schema).serializeFragment(loose.content);
  const holder = document.createElement("div");
  holder.append(dom);
  return { doc: PMDOMParser.fromSchema(schema).parse(holder), lenient: true };
}
