import type { NodeViewRendererProps } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { t } from "../../shell/i18n";
import { DEFAULT_CALLOUT_EMOJI } from "../schema/callout";
import { CALLOUT_ICONS } from "./palettes";

/** A callout with its icon as a button that opens a grid of the callout icons. */
export function calloutNodeView({ node, editor, getPos }: NodeViewRendererProps) {
  let current: PMNode = node;
  const dom = document.createElement("div");
  dom.dataset.type = "callout";
  dom.className = "editor-callout";
  const icon = document.createElement("button");
  icon.type = "button";
  icon.className = "callout-icon";
  icon.contentEditable = "false";
  icon.setAttribute("aria-label", t("editor.changeIcon"));
  icon.title = t("editor.changeIcon");
  const content = document.createElement("div");
  content.className = "callout-content";
  dom.append(icon, content);

  let grid: HTMLElement | null = null;
  const closeGrid = () => {
    grid?.remove();
    grid = null;
    document.removeEventListener("mousedown", onOutside, true);
  };
  const onOutside = (event: MouseEvent) => {
    if (grid && !grid.contains(event.target as Node) && event.target !== icon) closeGrid();
  };
  icon.addEventListener("mousedown", (e) => e.preventDefault());
  icon.addEventListener("click", () => {
    if (grid) return closeGrid();
    if (!editor.isEditable) return;
    grid = document.createElement("div");
    grid.className = "callout-icon-grid";
    grid.contentEditable = "false";
    for (const emoji of CALLOUT_ICONS) {
      const choice = document.createElement("button");
      choice.type = "button";
      choice.textContent = emoji;
      choice.addEventListener("mousedown", (e) => e.preventDefault());
      choice.addEventListener("click", () => {
        const pos = typeof getPos === "function" ? getPos() : undefined;
        if (typeof pos === "number") editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, undefined, { ...current.attrs, emoji }));
        closeGrid();
      });
      grid.append(choice);
    }
    dom.append(grid);
    document.addEventListener("mousedown", onOutside, true);
  });

  const draw = (next: PMNode) => {
    const emoji = (next.attrs.emoji as string) || DEFAULT_CALLOUT_EMOJI;
    icon.textContent = emoji;
    dom.dataset.emoji = emoji;
  };
  draw(node);
  return {
    dom,
    contentDOM: content,
    update(next: PMNode) {
      if (next.type !== current.type) return false;
      current = next;
      draw(next);
      return true;
    },
    stopEvent(event: Event) {
      return event.target instanceof Node && (icon.contains(event.target) || !!grid?.contains(event.target));
    },
    ignoreMutation(mutation: { target: Node; type: string }) {
      return mutation.type !== "selection" && !content.contains(mutation.target);
    },
    destroy: closeGrid,
  };
}
