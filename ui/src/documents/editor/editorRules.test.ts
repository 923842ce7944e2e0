import { afterEach, describe, expect, it } from "vitest";
import type { Editor, JSONContent } from "@tiptap/core";
import { CellSelection } from "@tiptap/pm/tables";
import { doc, h1, makeEditor, p, pressKey } from "../testing/editorFixture";
import { completeLinkAddress, isAutoLinkAddress } from "../schema/linkRules";
import { documentTitle } from "./documentTitle";
import { nextDueDate } from "./dueCycle";
import { fitColumnWidths } from "./fitTable";
import { resizedSize, startSize } from "./imageResize";
import { sentenceRange } from "./sentenceSelection";
import { applyCellBorders } from "./tableBorders";

let editor: Editor | null = null;
afterEach(() => editor?.destroy());

describe("image resize", () => {
  const start = { width: 400, height: 200 };
  it.each([
    ["right-bottom corner 100 px right", "se", 100, 0, { width: 500, height: 250 }],
    ["right-bottom corner, the larger of the two moves wins", "se", 10, 100, { width: 600, height: 300 }],
    ["left edge 30 px left widens", "w", -30, 0, { width: 430, height: 200 }],
    ["top edge 20 px up heightens", "n", 0, -20, { width: 400, height: 220 }],
    ["never narrower than 80 px", "e", -1000, 0, { width: 80, height: 200 }],
    ["never lower than 40 px", "s", 0, -1000, { width: 400, height: 40 }],
    ["a corner keeps the ratio down to the minimum width", "nw", 1000, 1000, { width: 80, height: 40 }],
  ] as const)("%s", (_name, handle, dx, dy, expected) => {
    expect(resizedSize(handle, start, dx, dy)).toEqual(expected);
  });

  it("starts from the drawn, stored, natural size, else 400 × 300", () => {
    expect(startSize(null, { width: 0, height: 0 }, { width: 10, height: 5 })).toEqual({ width: 10, height: 5 });
    expect(startSize({ width: 0, height: 0 }, undefined)).toEqual({ width: 400, height: 300 });
  });
});

describe("due-date cycle", () => {
  const zone = "Europe/Moscow";
  const now = Date.UTC(2026, 2, 10, 9, 0); // 12:00 in Moscow
  const endOf = (day: number) => Date.UTC(2026, 2, day, 20, 59, 59, 999);
  it.each([
    ["none → end of today", null, endOf(10)],
    ["today → end of tomorrow", endOf(10) - 3600_000, endOf(11)],
    ["tomorrow → end of next week", endOf(11), endOf(17)],
    ["next week → none", endOf(17), null],
    ["any other day → today", endOf(25), endOf(10)],
  ])("%s", (_name, current, expected) => {
    expect(nextDueDate(current, now, zone)).toBe(expected);
  });
});

describe("sentence selection", () => {
  it.each([
    ["caret after Two", "One. Two<a> three. Four", "Two three."],
    ["range across sentences", "A b. C<a> d! E f<b>g? H", "C d! E fg?"],
    ["no sentence end: the whole block", "plain <a>words", "plain words"],
  ])("%s", (_name, text, expected) => {
    ({ editor } = makeEditor(doc(p(text))));
    const range = sentenceRange(editor.state)!;
    expect(editor.state.doc.textBetween(range.from, range.to)).toBe(expected);
  });

  it("the key selects the sentence", () => {
    ({ editor } = makeEditor(doc(p("One. Two<a> three. Four"))));
    pressKey(editor, "E", { ctrl: true, shift: true });
    const { from, to } = editor.state.selection;
    expect(editor.state.doc.textBetween(from, to)).toBe("Two three.");
  });
});

describe("fit table to width", () => {
  it.each([
    ["scales widths to the target", [100, 300], 502, [125, 375]],
    ["splits equally when none is known", [0, 0, 0], 302, [100, 100, 100]],
    ["keeps at least 24 per column", [1, 1000], 102, [24, 76]],
    ["never below 24 × columns", [50, 50], 10, [24, 24]],
  ])("%s", (_name, current, available, expected) => {
    expect(fitColumnWidths(current, available)).toEqual(expected);
  });
});

describe("cell borders", () => {
  const cell = (text: string) => ({ type: "tableCell", content: [p(text)] });
  const table = { type: "table", content: [0, 1, 2, 3].map((r) => ({ type: "tableRow", content: [0, 1, 2, 3].map((c) => cell(`${r}${c}`)) })) };

  function borders(ed: Editor): Record<string, Record<string, string | null>> {
    const out: Record<string, Record<string, string | null>> = {};
    ed.state.doc.descendants((node) => {
      if (node.type.name !== "tableCell") return true;
      const set = Object.fromEntries(["borderTop", "borderRight", "borderBottom", "borderLeft"].filter((k) => node.attrs[k]).map((k) => [k, node.attrs[k]]));
      if (Object.keys(set).length) out[node.textContent] = set;
      return false;
    });
    return out;
  }

  it("thick outline on a 2 × 2 selection sets the outer sides and the facing sides of the neighbours", () => {
    ({ editor } = makeEditor(doc(table as never, p())));
    const cells: number[] = [];
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === "tableCell") cells.push(pos);
      return true;
    });
    // cells 11, 12, 21, 22 (row-major index 5 and 10)
    editor.view.dispatch(editor.state.tr.setSelection(CellSelection.create(editor.state.doc, cells[5]!, cells[10]!)));
    applyCellBorders(editor.state, (tr) => editor!.view.dispatch(tr), "thick", "outline");
    expect(borders(editor)).toEqual({
      "11": { borderTop: "thick", borderLeft: "thick" },
      "12": { borderTop: "thick", borderRight: "thick" },
      "21": { borderBottom: "thick", borderLeft: "thick" },
      "22": { borderBottom: "thick", borderRight: "thick" },
      "01": { borderBottom: "thick" },
      "02": { borderBottom: "thick" },
      "31": { borderTop: "thick" },
      "32": { borderTop: "thick" },
      "10": { borderRight: "thick" },
      "20": { borderRight: "thick" },
      "13": { borderLeft: "thick" },
      "23": { borderLeft: "thick" },
    });
    editor.commands.undo();
    expect(borders(editor)).toEqual({});
  });
});

describe("colour break", () => {
  it("a colour chosen in an empty block colours the next text; Enter in an empty block drops it", () => {
    ({ editor } = makeEditor(doc(p("x"), p("<a>"))));
    editor.commands.setColor("#ef4444");
    editor.commands.insertContent("red");
    expect(editor.getAttributes("textStyle").color).toBe("#ef4444");
    pressKey(editor, "Enter");
    editor.commands.insertContent("plain");
    const last = editor.state.doc.lastChild!;
    expect(last.textContent).toBe("plain");
    expect(last.firstChild!.marks).toEqual([]);
  });
});

describe("schema", () => {
  it.each([
    ["marks are written in the fixed order", "<p><u><s><em><strong><a href='https://x.io'>t</a></strong></em></s></u></p>", ["link", "bold", "italic", "strike", "underline"]],
    ["code combines with every other mark", "<p><strong><code>c</code></strong></p>", ["bold", "code"]],
    ["a mark with a task id is a task highlight", "<p><mark data-task-id='t' data-mark-id='m'>t</mark></p>", ["taskHighlight"]],
    ["a plain mark is a colour highlight", "<p><mark data-color='#fef08a'>t</mark></p>", ["highlight"]],
  ])("%s", (_name, html, marks) => {
    ({ editor } = makeEditor(doc(p())));
    editor.commands.setContent(html);
    const text = (editor.getJSON() as JSONContent).content![0]!.content![0]!;
    expect((text.marks ?? []).map((m) => m.type)).toEqual(marks);
  });

  it("reads cell fills, borders, callouts and picture sizes from their HTML forms", () => {
    ({ editor } = makeEditor(doc(p())));
    editor.commands.setContent(
      "<table><tbody><tr><td style='background-color: #fef08a' data-bt='thick' data-bl='bogus'><p>a</p></td></tr></tbody></table>" +
        "<div data-type='callout' data-emoji=''><p>note</p></div>" +
        "<img src='data:image/png;base64,AA' width='120' height='-3'>",
    );
    const json = editor.getJSON() as JSONContent;
    const cellAttrs = json.content![0]!.content![0]!.content![0]!.attrs!;
    expect(cellAttrs).toMatchObject({ backgroundColor: "#fef08a", borderTop: "thick", borderLeft: null, colspan: 1 });
    expect(json.content![1]).toMatchObject({ type: "callout", attrs: { emoji: "💡" } });
    expect(json.content![2]).toMatchObject({ type: "image", attrs: { width: 120, height: null } });
  });

  it("a task highlight is not inclusive: text typed at its end stays plain", () => {
    ({ editor } = makeEditor(doc(p({ type: "text", text: "task<a>", marks: [{ type: "taskHighlight", attrs: { taskId: "t", markId: "m" } }] }))));
    editor.commands.insertContent("!");
    const json = (editor.getJSON() as JSONContent).content![0]!.content!;
    expect(json.map((n) => [n.text, (n.marks ?? []).length])).toEqual([["task", 1], ["!", 0]]);
  });
});

describe("title and links", () => {
  it.each([
    ["the first level-1 heading, not the first block", doc(p("intro"), { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "Sub" }] }, h1("  Real title ")), "Real title"],
    ["no level-1 heading", doc(p("x")), null],
    ["a heading holding only a mention", doc({ type: "heading", attrs: { level: 1 }, content: [{ type: "taskMention", attrs: { taskId: "t", label: "x" } }] }), null],
  ])("%s", (_name, content, title) => {
    ({ editor } = makeEditor(content));
    expect(documentTitle(editor.state.doc)).toBe(title);
  });

  it.each([
    ["example.com", "https://example.com"],
    ["  HTTP://x.io ", "HTTP://x.io"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["   ", null],
  ])("the dialog completes %j", (input, expected) => {
    expect(completeLinkAddress(input)).toBe(expected);
  });

  it("only web and mail addresses link themselves", () => {
    expect([isAutoLinkAddress("https://a.b"), isAutoLinkAddress("mailto:x@y.z"), isAutoLinkAddress("ftp://a.b"), isAutoLinkAddress("a.b")]).toEqual([true, true, false, false]);
  });
});
