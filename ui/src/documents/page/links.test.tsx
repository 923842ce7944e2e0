import type { Editor, JSONContent } from "@tiptap/core";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { doc, makeEditor, p } from "../testing/editorFixture";
import { LinkDialog, type LinkDialogState } from "./LinkDialog";
import { applyLink, currentLinkHref, removeLink } from "./linkActions";

let editor: Editor | null = null;
afterEach(() => {
  cleanup();
  editor?.destroy();
  editor = null;
});

const link = (text: string, href: string): JSONContent => ({ type: "text", text, marks: [{ type: "link", attrs: { href } }] });

/** The first paragraph's pieces as [text, href or null]. */
function pieces(ed: Editor, block = 0): Array<[string, string | null]> {
  const para = (ed.getJSON() as JSONContent).content![block]!;
  return (para.content ?? []).map((n) => [n.text ?? "", (n.marks ?? []).find((m) => m.type === "link")?.attrs?.href ?? null]);
}

describe("link actions", () => {
  it("insert mode puts the completed address at the remembered place as linked text", () => {
    ({ editor } = makeEditor(doc(p("see <a> now"))));
    const at = editor.state.selection.from;
    expect(applyLink(editor, "  example.com/a ", { from: at, to: at }, true)).toBe(true);
    expect(pieces(editor)).toEqual([
      ["see ", null],
      ["https://example.com/a", "https://example.com/a"],
      [" now", null],
    ]);
  });

  it.each([
    ["a caret inside the link", "read the do<a>cs today", "x.io"],
    ["a selection of part of the link", "read the d<a>oc<b>s today", "x.io"],
    ["a selection reaching past the link's end", "read the do<a>cs tod<b>ay", "x.io"],
  ])("editing from %s changes the whole link, not a piece of it", (_name, text, address) => {
    const [before, rest] = text.split("the ");
    const [word, after] = rest!.split(" ");
    ({ editor } = makeEditor(doc(p(`${before}the `, link(word!, "https://old.io"), ` ${after}`))));
    const { from, to } = editor.state.selection;
    expect(currentLinkHref(editor)).toBe("https://old.io");
    applyLink(editor, address, { from, to }, false);
    const linked = pieces(editor).filter(([, href]) => href);
    expect(linked).toEqual([[text.includes("tod<b>") ? "docs tod" : "docs", "https://x.io"]]);
  });

  it.each([
    ["plain text right after a link", [link("docs", "https://old.io"), "<a>more<b> text"], [["docs", "https://old.io"], ["more", "https://x.io"], [" text", null]]],
    ["one character right before a link", ["a<a>b<b>", link("docs", "https://old.io")], [["a", null], ["b", "https://x.io"], ["docs", "https://old.io"]]],
  ] as const)("linking %s leaves that link alone", (_name, parts, expected) => {
    ({ editor } = makeEditor(doc(p(...(parts as unknown as Parameters<typeof p>)))));
    const { from, to } = editor.state.selection;
    applyLink(editor, "x.io", { from, to }, false);
    expect(pieces(editor)).toEqual(expected);
  });

  it("removing from a caret inside the link unlinks all of it and keeps the text", () => {
    ({ editor } = makeEditor(doc(p("a ", link("long link", "https://x.io"), " b"))));
    editor.commands.setTextSelection(6);
    removeLink(editor, { from: 6, to: 6 });
    expect(pieces(editor)).toEqual([["a long link b", null]]);
  });

  it("an empty address changes nothing", () => {
    ({ editor } = makeEditor(doc(p("x<a>"))));
    const before = editor.getJSON();
    expect(applyLink(editor, "   ", { from: 2, to: 2 }, true)).toBe(false);
    expect(editor.getJSON()).toEqual(before);
  });
});

describe("link rules in the text", () => {
  it.each([
    ["https://example.com", true],
    ["HTTP://EXAMPLE.COM", true],
    ["mailto:ann@example.com", true],
    ["ftp://example.com", false],
    ["www.example.com", false],
    ["example.com", false],
  ])("typing %s followed by a space links it: %s", (address, linked) => {
    ({ editor } = makeEditor(doc(p("go <a>"))));
    for (const ch of `${address} `) editor.view.dispatch(editor.state.tr.insertText(ch));
    expect(pieces(editor).some(([text, href]) => text === address && href === address)).toBe(linked);
  });

  it.each([
    ["https://example.com/x", "https://example.com/x"],
    ["javascript:alert(1)", null],
  ])("pasting %s over selected text links that text to it when it is an address", (address, href) => {
    ({ editor } = makeEditor(doc(p("read <a>these docs<b> now"))));
    editor.view.pasteText(address);
    const linked = pieces(editor).filter(([, h]) => h);
    expect(linked).toEqual(href ? [["these docs", href]] : []);
  });

  it("a pasted link whose address runs script is kept as plain text", () => {
    ({ editor } = makeEditor(doc(p("x<a>"))));
    editor.view.pasteHTML('<p><a href="javascript:alert(1)">click</a> and <a href="https://ok.io">ok</a></p>');
    const hrefs = pieces(editor).map(([, h]) => h).filter(Boolean);
    expect(hrefs).toEqual(["https://ok.io"]);
  });
});

describe("link dialog", () => {
  const state = (extra: Partial<LinkDialogState> = {}): LinkDialogState => ({
    anchor: { top: 100, left: 100, bottom: 120, right: 101 },
    initial: "https://old.io",
    range: { from: 1, to: 1 },
    insert: false,
    existed: false,
    ...extra,
  });

  function show(extra: Partial<LinkDialogState> = {}) {
    const calls = { apply: vi.fn(), remove: vi.fn(), close: vi.fn() };
    render(<LinkDialog state={state(extra)} onApply={calls.apply} onRemove={calls.remove} onClose={calls.close} />);
    const input = screen.getByRole("textbox") as HTMLInputElement;
    return { calls, input };
  }

  it("opens with the current address focused and selected; Enter applies what was typed", () => {
    const { calls, input } = show();
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, "https://old.io".length]);
    fireEvent.change(input, { target: { value: "new.io" } });
    act(() => void fireEvent.submit(input.form!));
    expect(calls.apply).toHaveBeenCalledWith("new.io");
    expect(calls.close).not.toHaveBeenCalled();
  });

  it("Remove is offered only for an existing link", () => {
    show();
    expect(screen.queryByLabelText(/remove/i)).toBeNull();
    cleanup();
    const { calls } = show({ existed: true });
    fireEvent.click(screen.getByLabelText(/remove/i));
    expect(calls.remove).toHaveBeenCalled();
  });

  it("Escape and Cancel close without applying", () => {
    const { calls, input } = show();
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(screen.getByTitle("Cancel (Esc)"));
    expect(calls.close).toHaveBeenCalledTimes(2);
    expect(calls.apply).not.toHaveBeenCalled();
  });
});
