import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";

/**
 * A new empty line does not carry a pending text or background colour on:
 * after a document change that leaves the caret in an empty block, those
 * stored marks are dropped. (Choosing a colour in an empty block changes no
 * document, so that colour still applies to the text typed next.)
 */
export const ColorBreakOnEnter = Extension.create({
  name: "colorBreakOnEnter",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("colorBreakOnEnter"),
        appendTransaction(transactions, _old, state) {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const { selection, storedMarks, schema } = state;
          if (!selection.empty || !storedMarks?.length || selection.$from.parent.content.size > 0) return null;
          const colours = storedMarks.filter(
            (m) => (m.type === schema.marks.textStyle && m.attrs.color) || m.type === schema.marks.highlight,
          );
          if (!colours.length) return null;
          const tr = state.tr;
          for (const mark of colours) tr.removeStoredMark(mark);
          return tr;
        },
      }),
    ];
  },
});
