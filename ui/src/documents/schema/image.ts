import { Node, mergeAttributes } from "@tiptap/core";
import { getCachedImage, hashFromImageRef } from "./imageRefs";

/** Width and height are read only from whole positive numbers. */
function readPixels(el: HTMLElement, name: string): number | null {
  const raw = el.getAttribute(name);
  if (!raw || !/^\d+$/.test(raw)) return null;
  const value = Number(raw);
  return value > 0 ? value : null;
}

/** A block picture; the page adds its node view (lazy loading, resize handles). */
export const Image = Node.create({
  name: "image",
  group: "block",
  draggable: true,
  atom: true,

  addAttributes() {
    return {
      src: { default: null },
      alt: { default: null },
      title: { default: null },
      width: { default: null, parseHTML: (el) => readPixels(el, "width"), renderHTML: () => ({}) },
      height: { default: null, parseHTML: (el) => readPixels(el, "height"), renderHTML: () => ({}) },
    };
  },

  parseHTML() {
    return [{ tag: "img[src]" }];
  },

  renderHTML({ node, HTMLAttributes }) {
    const attrs: Record<string, unknown> = { ...HTMLAttributes };
    // Outside the program a reference means nothing: copy the picture itself, or nothing.
    const hash = hashFromImageRef(node.attrs.src);
    if (hash) {
      const data = getCachedImage(hash);
      if (data) attrs.src = data;
      else delete attrs.src;
    }
    const { width, height } = node.attrs as { width: number | null; height: number | null };
    const style: string[] = [];
    if (width) {
      attrs.width = String(width);
      style.push(`width: ${width}px`);
    }
    if (height) {
      attrs.height = String(height);
      style.push(`height: ${height}px`);
    }
    if (style.length) attrs.style = style.join("; ");
    return ["img", mergeAttributes(attrs)];
  },
});
