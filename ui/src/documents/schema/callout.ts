import { Node, mergeAttributes } from "@tiptap/core";

export const DEFAULT_CALLOUT_EMOJI = "💡";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    callout: {
      /** Wraps the selected blocks in a callout. */
      setCallout: (emoji?: string) => ReturnType;
    };
  }
}

export const Callout = Node.create({
  name: "callout",
  group: "block",
  content: "block+",
  defining: true,

  addAttributes() {
    return {
      emoji: {
        default: DEFAULT_CALLOUT_EMOJI,
        parseHTML: (el) => el.getAttribute("data-emoji") || DEFAULT_CALLOUT_EMOJI,
        renderHTML: (attrs) => ({ "data-emoji": attrs.emoji || DEFAULT_CALLOUT_EMOJI }),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'div[data-type="callout"]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ["div", mergeAttributes({ "data-type": "callout" }, HTMLAttributes), 0];
  },

  addCommands() {
    return {
      setCallout:
        (emoji = DEFAULT_CALLOUT_EMOJI) =>
        ({ commands }) =>
          commands.wrapIn(this.name, { emoji }),
    };
  },
});
