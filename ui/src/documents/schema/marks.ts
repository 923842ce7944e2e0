// The editor framework's marks, ranked in the stored order
// taskHighlight, link, textStyle, bold, italic, strike, code, highlight,
// underline: the schema ranks marks by priority, and a text node's marks are
// always written in rank order.
import Bold from "@tiptap/extension-bold";
import Code from "@tiptap/extension-code";
import Highlight from "@tiptap/extension-highlight";
import Italic from "@tiptap/extension-italic";
import Link from "@tiptap/extension-link";
import Strike from "@tiptap/extension-strike";
import { Color, TextStyle } from "@tiptap/extension-text-style";
import Underline from "@tiptap/extension-underline";
import { isAutoLinkAddress } from "./linkRules";

export const LinkMark = Link.extend({ priority: 1008, inclusive: true }).configure({
  openOnClick: false,
  autolink: true,
  linkOnPaste: true,
  HTMLAttributes: { target: "_blank", rel: "noopener noreferrer", class: "editor-link" },
  shouldAutoLink: isAutoLinkAddress,
});

export const TextStyleMark = TextStyle.extend({ priority: 1007 });
export const TextColor = Color;
export const BoldMark = Bold.extend({ priority: 1006 });
export const ItalicMark = Italic.extend({ priority: 1005 });
export const StrikeMark = Strike.extend({ priority: 1004 });
/** Unlike the framework's default, inline code combines with every other mark. */
export const CodeMark = Code.extend({ priority: 1003, excludes: "" });

/** Colour highlight; a `mark` naming a task is the task highlight's, not this one. */
export const HighlightMark = Highlight.extend({
  priority: 1002,
  parseHTML() {
    return [
      {
        tag: "mark",
        getAttrs: (el: HTMLElement) => (el.hasAttribute("data-task-id") || el.classList.contains("task-highlight") ? false : null),
      },
    ];
  },
}).configure({ multicolor: true });

export const UnderlineMark = Underline.extend({ priority: 1001 });
