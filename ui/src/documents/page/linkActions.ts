import type { Editor } from "@tiptap/core";
import { getMarkRange } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { completeLinkAddress } from "../schema/linkRules";

/** The whole link around a range (the link's own extent when the range touches one). */
function widenToLink(editor: Editor, range: { from: number; to: number }): { from: number; to: number } {
  const type = editor.schema.marks.link!;
  const $from = editor.state.doc.resolve(range.from);
  const around = getMarkRange($from, type) ?? getMarkRange(editor.state.doc.resolve(Math.min(range.from + 1, editor.state.doc.content.size)), type);
  if (!around) return range;
  return { from: Math.min(around.from, range.from), to: Math.max(around.to, range.to) };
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
