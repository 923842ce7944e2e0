import { Extension } from "@tiptap/core";
import type { ResolvedPos } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { t } from "../../shell/i18n";

/**
 * The placeholder of the empty textblock holding the caret: "Toggle" in a
 * toggle's summary and "To-do" in a checklist item's paragraph (each only as
 * the first child), the document hint in a top-level paragraph.
 */
export function placeholderText($pos: ResolvedPos): string {
  const block = $pos.parent;
  if (!block.isTextblock || block.content.size > 0) return "";
  const first = $pos.depth > 0 && $pos.index($pos.depth - 1) === 0;
  if (block.type.name === "detailsSummary") return first ? t("editor.placeholderToggle") : "";
  if ($pos.depth >= 2 && $pos.node($pos.depth - 1).type.name === "taskItem") return first ? t("editor.placeholderTodo") : "";
  if ($pos.depth === 1 && block.type.name === "paragraph") return t("editor.placeholderDoc");
  return "";
}

/** Only the caret's block is looked at, so a long document costs nothing per keystroke. */
export const Placeholders = Extension.create({
  name: "placeholders",

  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey("placeholders"),
        props: {
          decorations(state) {
            if (!editor.isEditable || !state.selection.empty) return null;
            const $pos = state.selection.$from;
            const text = placeholderText($pos);
            if (!text) return null;
            const from = $pos.before();
            return DecorationSet.create(state.doc, [
              Decoration.node(from, from + $pos.parent.nodeSize, { class: "is-empty", "data-placeholder": text }),
            ]);
          },
        },
      }),
    ];
  },
});
