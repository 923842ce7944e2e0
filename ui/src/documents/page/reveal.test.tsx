import type { Editor, JSONContent } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { setPendingHeading, takePendingHeading } from "../../shell/navigation";
import { bold, doc, h1, makeEditor, p, task } from "../testing/editorFixture";
import { FLASH_MS, revealHeading, revealTaskFromRoute } from "./highlightReveal";
import { isMarginLineClick, lineRangeAt, selectLineAt } from "./marginLineSelection";
import { useRevealOnRoute } from "./useRevealOnRoute";

let editor: Editor | null = null;
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  editor?.destroy();
  editor = null;
  history.replaceState(null, "", "#");
  takePendingHeading("p1");
});

/** Changes the fragment without the browser's own hashchange (the tests send it when they mean it). */
const setHash = (hash: string) => history.replaceState(null, "", hash);
const h = (level: number, text: string): JSONContent => ({ type: "heading", attrs: { level }, ...(text ? { content: [{ type: "text", text }] } : {}) });
const selected = (ed: Editor) => ed.state.doc.textBetween(ed.state.selection.from, ed.state.selection.to, "|");
/** The text of the textblock holding the caret, and the caret's offset in it. */
const caret = (ed: Editor) => {
  const { $head } = ed.state.selection;
  return [$head.parent.textContent, $head.parentOffset] as const;
};

/**
 * jsdom lays nothing out, so line selection runs on a stand-in layout of the
 * real document: textblocks stacked from y = 0, 20 px lines of 10 characters
 * (8 px each, broken anywhere, as a long word is), 10 px between blocks.
 * A position reports the line of the character after it, or with side -1
 * of the one before it, as browsers do at a wrap.
 */
function laidOut(ed: Editor): EditorView {
  const WRAP = 10;
  const LINE = 20;
  const blocks: Array<{ start: number; len: number; top: number; lines: number }> = [];
  let top = 0;
  ed.state.doc.descendants((node: PMNode, pos: number) => {
    if (!node.isTextblock) return true;
    const lines = Math.max(1, Math.ceil(node.content.size / WRAP));
    blocks.push({ start: pos + 1, len: node.content.size, top, lines });
    top += lines * LINE + 10;
    return false;
  });
  const view = ed.view;
  return {
    get state() {
      return view.state;
    },
    dispatch: (tr: Transaction) => view.dispatch(tr),
    focus: () => view.focus(),
    posAtCoords: ({ left, top: y }: { left: number; top: number }) => {
      const block = blocks.find((b) => y >= b.top && y < b.top + b.lines * LINE);
      if (!block) return null;
      const line = Math.floor((y - block.top) / LINE);
      return { pos: block.start + Math.min(block.len, line * WRAP + Math.round(left / 8)), inside: -1 };
    },
    coordsAtPos: (pos: number, side = 1) => {
      const block = blocks.find((b) => pos >= b.start && pos <= b.start + b.len)!;
      const k = pos - block.start;
      const lastLine = Math.max(0, Math.ceil(block.len / WRAP) - 1);
      const line = side < 0 && k > 0 ? Math.floor((k - 1) / WRAP) : k < block.len ? Math.floor(k / WRAP) : lastLine;
      const y = block.top + line * LINE;
      // Glyphs are shorter than their line: 3 px of leading above and below.
      return { top: y + 3, bottom: y + LINE - 3, left: (k % WRAP) * 8, right: (k % WRAP) * 8 };
    },
  } as unknown as EditorView;
}

describe("line selection in the margin", () => {
  // Block 1 "alpha beta gamma delta" wraps as "alpha beta", " gamma del", "ta"; block 2 starts at y = 70.
  const content = doc(p("alpha beta gamma delta"), p("short"), p());

  it.each([
    ["the first line", 5, false, "alpha beta"],
    ["a middle line", 30, false, " gamma del"],
    ["the last line of a block", 55, false, "ta"],
    ["in the leading, within 2 px of a line's glyphs", 21, false, " gamma del"],
    ["a one-line block", 75, false, "short"],
    ["a double click takes the whole block", 30, true, "alpha beta gamma delta"],
    ["an empty block gives an empty range", 105, false, ""],
  ])("%s", (_name, y, whole, expected) => {
    ({ editor } = makeEditor(content));
    const view = laidOut(editor);
    expect(selectLineAt(view, 40, y, whole)).toBe(true);
    expect(selected(editor)).toBe(expected);
  });

  it("a line that wraps at a space ends at its last word; the block's last line keeps its text", () => {
    ({ editor } = makeEditor(doc(p("alpha bet gamma de  "))));
    const view = laidOut(editor);
    selectLineAt(view, 40, 5, false);
    expect(selected(editor)).toBe("alpha bet");
    selectLineAt(view, 40, 25, false);
    expect(selected(editor)).toBe("gamma de  ");
  });

  it("a click at no text selects nothing", () => {
    ({ editor } = makeEditor(doc(p("one"), { type: "horizontalRule" }, p("two"))));
    const before = editor.state.selection;
    expect(lineRangeAt(laidOut(editor), 40, 500, false)).toBeNull();
    expect(editor.state.selection.eq(before)).toBe(true);
  });

  const el = (html: string, pick: string) => {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    return holder.querySelector(pick)!;
  };
  const plain = el("<p>text</p>", "p");
  it.each([
    ["a click in the margin", { offsetX: 20, target: plain, moved: 0, hasSelection: false, narrow: false }, true],
    ["at 48 px the margin ends", { offsetX: 48, target: plain, moved: 0, hasSelection: false, narrow: false }, false],
    ["a narrow window", { offsetX: 20, target: plain, moved: 0, hasSelection: false, narrow: true }, false],
    ["on a checklist box", { offsetX: 20, target: el("<label><input type=checkbox></label>", "input"), moved: 0, hasSelection: false, narrow: false }, false],
    ["inside a table", { offsetX: 20, target: el("<table><tr><td><p>x</p></td></tr></table>", "p"), moved: 0, hasSelection: false, narrow: false }, false],
    ["on a task highlight", { offsetX: 20, target: el("<p><mark class='task-highlight'>t</mark></p>", "mark"), moved: 0, hasSelection: false, narrow: false }, false],
    ["the end of a drag that selected text", { offsetX: 20, target: plain, moved: 6, hasSelection: true, narrow: false }, false],
    ["a shaky click (moved, nothing selected)", { offsetX: 20, target: plain, moved: 6, hasSelection: false, narrow: false }, true],
    ["a small move with a selection", { offsetX: 20, target: plain, moved: 5, hasSelection: true, narrow: false }, true],
  ])("%s", (_name, click, expected) => {
    expect(isMarginLineClick(click)).toBe(expected);
  });
});

describe("revealing from a route", () => {
  it("a task route puts the caret right after the task's first text and flashes it for 1400 ms", () => {
    vi.useFakeTimers();
    ({ editor } = makeEditor(doc(p("intro ", task("Ship ", "t1"), { ...bold("it"), marks: [{ type: "taskHighlight", attrs: { taskId: "t1", markId: "m-t1" } }, { type: "bold" }] }, " later"))));
    expect(revealTaskFromRoute(editor, "t1")).toBe(true);
    expect(caret(editor)).toEqual(["intro Ship it later", "intro Ship ".length]);
    const marks = editor.view.dom.querySelectorAll("mark.task-highlight");
    expect(Array.from(marks).every((m) => m.classList.contains("task-flash"))).toBe(true);
    vi.advanceTimersByTime(FLASH_MS);
    expect(Array.from(marks).some((m) => m.classList.contains("task-flash"))).toBe(false);
  });

  it("a task not in the document changes nothing", () => {
    ({ editor } = makeEditor(doc(p("a<a>b"))));
    expect(revealTaskFromRoute(editor, "gone")).toBe(false);
    expect(editor.state.selection.from).toBe(2);
  });

  const headings = doc(
    h(2, "Intro"),
    h(1, "   "),
    p("text"),
    { type: "blockquote", content: [h(3, "Quoted")] },
    h(1, "Intro"),
    h(2, ""),
    h(3, "Last"),
    p(),
  );
  it.each([
    [0, ["Intro", 0], 1],
    [1, ["Quoted", 0], 2],
    [2, ["Intro", 0], 3],
    [3, ["Last", 0], 4],
  ])("heading occurrence %i (blank headings do not count, nested ones do)", (occurrence, where, nth) => {
    ({ editor } = makeEditor(headings));
    expect(revealHeading(editor, occurrence)).toBe(true);
    expect(caret(editor)).toEqual(where);
    // Which of the two "Intro" headings: count headings with text up to the caret.
    let seen = 0;
    editor.state.doc.nodesBetween(0, editor.state.selection.from, (node) => {
      if (node.type.name === "heading" && node.textContent.trim()) seen++;
      return true;
    });
    expect(seen).toBe(nth);
  });

  it("an occurrence past the last heading changes nothing", () => {
    ({ editor } = makeEditor(doc(h1("Only"), p("x<a>"))));
    expect(revealHeading(editor, 1)).toBe(false);
    expect(caret(editor)).toEqual(["x", 1]);
  });
});

describe("reveal on route", () => {
  beforeEach(() => vi.useFakeTimers());

  function mount(content: JSONContent, loaded: string | null = "p1") {
    ({ editor } = makeEditor(content));
    return renderHook(({ project, ready }) => useRevealOnRoute(editor, project, ready), { initialProps: { project: "p1", ready: loaded } });
  }

  it("50 ms after the document is loaded, the task of the route is revealed; later fragment changes reveal again", () => {
    setHash("#/project/p1/task/t2");
    mount(doc(p(task("one", "t1"), " and ", task("two", "t2")), p("end")));
    vi.advanceTimersByTime(49);
    expect(editor!.state.selection.from).toBe(1);
    vi.advanceTimersByTime(1);
    expect(caret(editor!)).toEqual(["one and two", 11]);

    setHash("#/project/p1/task/t1");
    act(() => void window.dispatchEvent(new HashChangeEvent("hashchange")));
    expect(caret(editor!)).toEqual(["one and two", 3]);

    setHash("#/project/p1");
    act(() => void window.dispatchEvent(new HashChangeEvent("hashchange")));
    expect(caret(editor!)).toEqual(["end", 3]);
  });

  it("a click or a key in the document before the reveal keeps the user's caret; a later fragment change still reveals", () => {
    // jsdom has no layout; the editor's own click handling then finds no position and does nothing.
    const withLayout = document as unknown as Record<string, unknown>;
    const hadElementFromPoint = typeof withLayout.elementFromPoint === "function";
    if (!hadElementFromPoint) withLayout.elementFromPoint = () => null;
    onTestFinished(() => {
      if (!hadElementFromPoint) delete withLayout.elementFromPoint;
    });
    for (const event of [new MouseEvent("mousedown", { bubbles: true }), new KeyboardEvent("keydown", { key: "a", bubbles: true })]) {
      setHash("#/project/p1");
      const hook = mount(doc(p("first"), p("end")));
      editor!.view.dom.dispatchEvent(event);
      vi.advanceTimersByTime(100);
      expect(caret(editor!)).toEqual(["first", 0]);
      act(() => void window.dispatchEvent(new HashChangeEvent("hashchange")));
      expect(caret(editor!)).toEqual(["end", 3]);
      hook.unmount();
    }
  });

  it("nothing happens before the document of this project is loaded, or for another project's route", () => {
    setHash("#/project/p1/task/t1");
    const hook = mount(doc(p("x ", task("one", "t1"))), null);
    vi.advanceTimersByTime(100);
    expect(editor!.state.selection.from).toBe(1);
    setHash("#/project/p2/task/t1");
    hook.rerender({ project: "p1", ready: "p1" });
    vi.advanceTimersByTime(100);
    expect(editor!.state.selection.from).toBe(1);
  });

  it("a pending heading is revealed once ready and on every announcement, then cleared", () => {
    setPendingHeading({ projectId: "p1", occurrence: 1 });
    mount(doc(h1("Top"), p("a"), h(2, "Second"), h(2, "Third"), p()));
    vi.advanceTimersByTime(50);
    expect(caret(editor!)).toEqual(["Second", 0]);
    expect(takePendingHeading("p1")).toBeNull();

    act(() => setPendingHeading({ projectId: "p1", occurrence: 2 }));
    expect(caret(editor!)).toEqual(["Third", 0]);

    act(() => setPendingHeading({ projectId: "p2", occurrence: 0 }));
    expect(caret(editor!)).toEqual(["Third", 0]);
    expect(takePendingHeading("p2")).toEqual({ projectId: "p2", occurrence: 0 });
  });
});
