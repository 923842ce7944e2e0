import { afterEach, describe, expect, it } from "vitest";
import { doc, makeEditor, p, spansOf, task } from "../testing/editorFixture";
import type { Editor } from "@tiptap/core";

let editor: Editor | null = null;
afterEach(() => editor?.destroy());

describe("heal", () => {
  it("text typed between two parts of a task joins it", () => {
    const h = makeEditor(doc(p(task("Ship", "t1"), " <a>", task("now", "t1"))));
    editor = h.editor;
    editor.commands.insertContent("it");
    expect(editor.state.doc.textContent).toBe("Ship itnow");
    // one contiguous span (adjacent same-marked texts merge)
    expect(spansOf(editor)).toEqual([["t1", "Ship itnow"]]);
  });

  it("splitting a block inside a task keeps the task in its first block", () => {
    const h = makeEditor(doc(p("x ", task("one t<a>wo", "t1"), " y")));
    editor = h.editor;
    editor.commands.splitBlock();
    expect(spansOf(editor)).toEqual([["t1", "one t"]]);
  });
});
