import type { Editor, JSONContent } from "@tiptap/core";
import { CellSelection } from "@tiptap/pm/tables";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { doc, makeEditor, p } from "../testing/editorFixture";
import { TableToolbar } from "./TableToolbar";

let editor: Editor | null = null;
afterEach(() => {
  cleanup();
  editor?.destroy();
  editor = null;
});

type Cell = string | { text: string; attrs: Record<string, unknown> };
const table = (...rows: Cell[][]): JSONContent => ({
  type: "table",
  content: rows.map((row) => ({
    type: "tableRow",
    content: row.map((c) => (typeof c === "string" ? { type: "tableCell", content: [p(c)] } : { type: "tableCell", attrs: c.attrs, content: [p(c.text)] })),
  })),
});

/** Opens the toolbar on a real editor holding `content`. */
function open(content: JSONContent) {
  ({ editor } = makeEditor(doc(p("intro"), content, p("outro")), { nodeViews: true }));
  render(<TableToolbar editor={editor} />);
  return editor;
}

function cellPos(text: string): number {
  let found = -1;
  editor!.state.doc.descendants((node, pos) => {
    if (found >= 0) return false;
    if ((node.type.name === "tableCell" || node.type.name === "tableHeader") && node.textContent === text) found = pos;
    return true;
  });
  if (found < 0) throw new Error(`no cell ${text}`);
  return found;
}

const caretIn = (text: string) => act(() => void editor!.commands.setTextSelection(cellPos(text) + 2));
const selectCells = (from: string, to: string) =>
  act(() => editor!.view.dispatch(editor!.state.tr.setSelection(CellSelection.create(editor!.state.doc, cellPos(from), cellPos(to)))));
const press = (title: string) => act(() => void fireEvent.click(screen.getByTitle(title)));

/** The table as rows of cell texts. */
function texts(): string[][] {
  const json = editor!.getJSON() as JSONContent;
  const t = json.content!.find((b) => b.type === "table")!;
  return t.content!.map((row) => row.content!.map((cell) => (cell.content ?? []).map((b) => (b.content ?? []).map((x) => x.text).join("")).join("")));
}

/** One attribute (or several) per cell, keyed by the cell's text, for cells where any is set. */
function attrsBy(...names: string[]): Record<string, Record<string, unknown>> {
  const out: Record<string, Record<string, unknown>> = {};
  editor!.state.doc.descendants((node) => {
    if (node.type.name !== "tableCell") return true;
    const set = Object.fromEntries(names.filter((n) => node.attrs[n] !== null && node.attrs[n] !== undefined).map((n) => [n, node.attrs[n]]));
    if (Object.keys(set).length) out[node.textContent] = set;
    return false;
  });
  return out;
}

const grid = () => table(["a", "b", "c"], ["d", "e", "f"], ["g", "h", "i"]);
const SIDES = ["borderTop", "borderRight", "borderBottom", "borderLeft"];

describe("table toolbar", () => {
  it("shows only while the caret is in a table of an editable editor", () => {
    open(grid());
    expect(screen.queryByTestId("table-toolbar")).toBeNull();
    caretIn("e");
    expect(screen.getByTestId("table-toolbar")).toBeTruthy();
    act(() => {
      editor!.setEditable(false);
      editor!.commands.setTextSelection(cellPos("d") + 2);
    });
    expect(screen.queryByTestId("table-toolbar")).toBeNull();
  });

  it.each([
    ["Add column right", [["a", "b", "", "c"], ["d", "e", "", "f"], ["g", "h", "", "i"]]],
    ["Delete active column", [["a", "c"], ["d", "f"], ["g", "i"]]],
    ["Add row below", [["a", "b", "c"], ["d", "e", "f"], ["", "", ""], ["g", "h", "i"]]],
    ["Delete active row", [["a", "b", "c"], ["g", "h", "i"]]],
  ])("%s acts on the caret's cell", (title, expected) => {
    open(grid());
    caretIn("e");
    press(title);
    expect(texts()).toEqual(expected);
  });

  it("Delete table removes the whole table", () => {
    open(grid());
    caretIn("e");
    press("Delete table");
    expect((editor!.getJSON().content ?? []).map((b) => b.type)).toEqual(["paragraph", "paragraph"]);
  });

  it("fill: a swatch colours the selected cells and closes the row; No fill clears", () => {
    open(grid());
    selectCells("a", "e");
    press("Cell fill color");
    press("Fill: Yellow");
    expect(attrsBy("backgroundColor")).toEqual(Object.fromEntries(["a", "b", "d", "e"].map((k) => [k, { backgroundColor: "#fef08a" }])));
    expect(screen.queryByTitle("No fill")).toBeNull();
    caretIn("a");
    press("Cell fill color");
    press("No fill");
    expect(Object.keys(attrsBy("backgroundColor"))).toEqual(["b", "d", "e"]);
  });

  it("borders with only a caret: one row that outlines the cell and its neighbours' facing sides", () => {
    open(grid());
    caretIn("e");
    press("Cell border");
    expect(screen.queryByText("Outline")).toBeNull();
    expect(screen.queryByTitle("Thick border — each cell")).toBeNull();
    press("Thick border");
    expect(attrsBy(...SIDES)).toEqual({
      e: { borderTop: "thick", borderRight: "thick", borderBottom: "thick", borderLeft: "thick" },
      b: { borderBottom: "thick" },
      h: { borderTop: "thick" },
      d: { borderRight: "thick" },
      f: { borderLeft: "thick" },
    });
  });

  it("borders on a cell selection: Each cell sets every side, None clears back to the grid line", () => {
    open(grid());
    selectCells("a", "d");
    press("Cell border");
    expect(screen.getByText("Outline")).toBeTruthy();
    expect(screen.getByText("Each cell")).toBeTruthy();
    press("Double border — each cell");
    const all = { borderTop: "double", borderRight: "double", borderBottom: "double", borderLeft: "double" };
    expect(attrsBy(...SIDES)).toEqual({ a: all, d: all, b: { borderLeft: "double" }, e: { borderLeft: "double" }, g: { borderTop: "double" } });
    // The outline leaves the inner sides alone; each cell clears them too.
    press("No border");
    expect(attrsBy(...SIDES)).toEqual({ a: { borderBottom: "double" }, d: { borderTop: "double" } });
    press("No border — each cell");
    expect(attrsBy(...SIDES)).toEqual({});
  });

  it("merge joins the selected cells; the label then reads Unmerge and splits them again", () => {
    open(grid());
    selectCells("a", "b");
    press("Merge cells");
    const merged = editor!.state.doc.nodeAt(cellPos("ab"))!;
    expect(merged.attrs.colspan).toBe(2);
    caretIn("ab");
    expect(screen.queryByTitle("Merge cells")).toBeNull();
    press("Unmerge cells");
    expect(texts()[0]).toEqual(["ab", "", "c"]);
    expect(screen.getByTitle("Merge cells")).toBeTruthy();
  });

  it("Fit scales the columns to the wrapper's width and writes each cell's covered widths", () => {
    const w = (text: string, colspan: number, colwidth: number[]) => ({ text, attrs: { colspan, rowspan: 1, colwidth } });
    open(table([w("a", 1, [100]), w("b", 1, [100]), w("c", 1, [200])], [w("wide", 2, [100, 100]), w("f", 1, [200])]));
    caretIn("f");
    const wrapper = editor!.view.dom.querySelector("table")!.parentElement!;
    Object.defineProperty(wrapper, "clientWidth", { configurable: true, value: 802 });
    press("Fit table to width");
    expect(attrsBy("colwidth")).toEqual({
      a: { colwidth: [200] },
      b: { colwidth: [200] },
      c: { colwidth: [400] },
      wide: { colwidth: [200, 200] },
      f: { colwidth: [400] },
    });
  });

  it("Fit counts a column without a width at its drawn width, and skips positions of cells spanning down", () => {
    const tall = { text: "tall", attrs: { colspan: 1, rowspan: 2, colwidth: null } };
    open(table([tall, "b", "c"], ["e", "f"]));
    caretIn("f");
    const tableEl = editor!.view.dom.querySelector("table")!;
    const drawn = [100, 100, 300];
    Array.from(tableEl.querySelector("tr")!.children).forEach((cell, i) => {
      Object.defineProperty(cell, "getBoundingClientRect", { configurable: true, value: () => new DOMRect(0, 0, drawn[i], 20) });
    });
    Object.defineProperty(tableEl.parentElement!, "clientWidth", { configurable: true, value: 1002 });
    press("Fit table to width");
    expect(attrsBy("colwidth")).toEqual({
      tall: { colwidth: [200] },
      b: { colwidth: [200] },
      c: { colwidth: [600] },
      e: { colwidth: [200] },
      f: { colwidth: [600] },
    });
  });
});
