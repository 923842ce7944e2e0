import type { Editor } from "@tiptap/core";
import { getMarkRange } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { completeLinkAddress } from "../schema/linkRules";

/**
 * The range widened to the links it holds: a caret takes the link it
 * touches; a selection takes the links of its own first and last
 * characters, never a link that merely borders it.
 */
function widenToLink(editor: Editor, range: { from: number; to: number }): { from: number; to: number } {
  const type = editor.schema.marks.link!;
  const { doc } = editor.state;
  if (range.from === range.to) return getMarkRange(doc.resolve(range.from), type) ?? range;
  // At a position the link of the character after it is found first.
  const first = doc.rangeHasMark(range.from, range.from + 1, type) ? getMarkRange(doc.resolve(range.from), type) : undefined;
  const last = doc.rangeHasMark(range.to - 1, range.to, type) ? getMarkRange(doc.resolve(range.to - 1), type) : undefined;
  return { from: Math.min(first?.from ?? range.from, range.from), to: Math.max(last?.to ?? range.to, range.to) };
}

/** Applies the dialog's address: inserted as linked text, or set on the remembered range widened to its link. */
export function applyLink(editor: Editor, input: string, range: { from: number; to: number }, insert: boolean): boolean {
  const href = completeLinkAddress(input);
  if (!href) return false;
  if (insert) {
    return editor
      .chain()
      .focus()
      .insertContentAt(range.from, { type: "text", text: href, marks: [{ type: "link", attrs: { href } }] })
      .run();
  }
  const target = widenToLink(editor, range);
  const tr = editor.state.tr.setSelection(TextSelection.create(editor.state.doc, target.from, target.to));
  editor.view.dispatch(tr);
  return editor.chain().focus().extendMarkRange("link").setLink({ href }).run();
}

export function removeLink(editor: Editor, range: { from: number; to: number }): boolean {
  const target = widenToLink(editor, range);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, target.from, target.to)));
  return editor.chain().focus().extendMarkRange("link").unsetLink().run();
}

export function currentLinkHref(editor: Editor): string {
  return (editor.getAttributes("link").href as string | undefined) ?? "";
}
