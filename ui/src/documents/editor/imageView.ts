import type { NodeViewRendererProps } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { getCachedImage, hashFromImageRef, loadImage } from "../schema/imageRefs";
import { RESIZE_HANDLES, resizedSize, startSize, type ResizeHandle } from "./imageResize";

/**
 * Draws a picture (references resolved lazily through the cache) with eight
 * resize handles while selected; every pointer move writes the new size.
 */
export function imageNodeView({ node, editor, getPos }: NodeViewRendererProps) {
  let current: PMNode = node;
  const dom = document.createElement("div");
  dom.className = "editor-image";
  dom.contentEditable = "false";
  const img = document.createElement("img");
  img.draggable = false;
  dom.append(img);
  for (const handle of RESIZE_HANDLES) {
    const el = document.createElement("span");
    el.className = `image-handle image-handle-${handle}`;
    el.dataset.handle = handle;
    el.addEventListener("mousedown", (event) => startDrag(event, handle));
    dom.append(el);
  }

  const draw = (next: PMNode) => {
    const { src, alt, title, width, height } = next.attrs as Record<string, string | number | null>;
    img.alt = (alt as string) ?? "";
    if (title) img.title = String(title);
    img.style.width = width ? `${width}px` : "";
    img.style.height = height ? `${height}px` : "";
    const hash = hashFromImageRef(src);
    if (!hash) {
      if (src) img.src = String(src);
      else img.removeAttribute("src");
      return;
    }
    const cached = getCachedImage(hash);
    if (cached) {
      img.src = cached;
      return;
    }
    img.removeAttribute("src");
    void loadImage(hash).then((data) => {
      if (data && current.attrs.src === src) img.src = data;
    });
  };

  function startDrag(event: MouseEvent, handle: ResizeHandle) {
    if (!editor.isEditable) return;
    event.preventDefault();
    event.stopPropagation();
    const rect = img.getBoundingClientRect();
    const start = startSize(
      { width: rect.width, height: rect.height },
      { width: current.attrs.width ?? undefined, height: current.attrs.height ?? undefined },
      { width: img.naturalWidth, height: img.naturalHeight },
    );
    const x0 = event.clientX;
    const y0 = event.clientY;
    const move = (e: MouseEvent) => {
      const pos = typeof getPos === "function" ? getPos() : undefined;
      if (typeof pos !== "number") return;
      const size = resizedSize(handle, start, e.clientX - x0, e.clientY - y0);
      editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { ...current.attrs, ...size }));
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  }

  draw(node);
  return {
    dom,
    update(next: PMNode) {
      if (next.type !== current.type) return false;
      current = next;
      draw(next);
      return true;
    },
    selectNode() {
      dom.classList.add("is-selected");
    },
    deselectNode() {
      dom.classList.remove("is-selected");
    },
    stopEvent(event: Event) {
      return event.target instanceof HTMLElement && event.target.classList.contains("image-handle");
    },
    ignoreMutation() {
      return true;
    },
  };
}
