import type { Editor } from "@tiptap/core";
import { CellSelection, TableMap, selectedRect } from "@tiptap/pm/tables";
import { useLayoutEffect, useRef, useState } from "react";
import { fitColumnWidths, setTableColumnWidths } from "../editor/fitTable";
import { BACKGROUND_PALETTE } from "../editor/palettes";
import { applyCellBorders, applyCellFill, type BorderMode } from "../editor/tableBorders";
import type { BorderStyle } from "../schema/tableCells";
import { useEditorTick } from "./useEditorTick";

const BORDERS: Array<{ value: BorderStyle | null; label: string; title: string }> = [
  { value: null, label: "None", title: "No border" },
  { value: "dashed", label: "Dashed", title: "Dashed border" },
  { value: "thin", label: "Thin", title: "Thin border" },
  { value: "thick", label: "Thick", title: "Thick border" },
  { value: "double", label: "Double", title: "Double border" },
];

/** The table around the selection: its position and DOM element. */
function currentTable(editor: Editor): { pos: number; dom: HTMLElement } | null {
  const { $head } = editor.state.selection;
  for (let d = $head.depth; d > 0; d--) {
    if ($head.node(d).type.name !== "table") continue;
    const pos = $head.before(d);
    const dom = editor.view.nodeDOM(pos);
    const el = dom instanceof HTMLElement ? dom : null;
    return el ? { pos, dom: el.querySelector("table") ?? el } : null;
  }
  return null;
}

/** Columns, rows, fill, borders, merge and fit for the table holding the caret. */
export function TableToolbar({ editor }: { editor: Editor }) {
  useEditorTick(editor);
  const ref = useRef<HTMLDivElement>(null);
  const [panel, setPanel] = useState<"fill" | "border" | null>(null);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const table = editor.isEditable ? currentTable(editor) : null;

  useLayoutEffect(() => {
    if (!table || !ref.current) return setPosition(null);
    const r = table.dom.getBoundingClientRect();
    const next = { top: Math.max(8, r.top - ref.current.offsetHeight - 8), left: Math.max(8, r.left) };
    // Runs after every render: a new object each time would render again for ever.
    setPosition((prev) => (prev && prev.top === next.top && prev.left === next.left ? prev : next));
  });

  if (!table) return null;
  const cellSelection = editor.state.selection instanceof CellSelection;
  const spanning = (() => {
    if (cellSelection) return false;
    try {
      const rect = selectedRect(editor.state);
      const cell = editor.state.doc.nodeAt(rect.tableStart + rect.map.map[rect.top * rect.map.width + rect.left]!);
      return !!cell && (cell.attrs.colspan > 1 || cell.attrs.rowspan > 1);
    } catch {
      return false;
    }
  })();
  const run = (fn: () => boolean) => () => {
    fn();
  };
  const dispatch = (tr: Parameters<typeof editor.view.dispatch>[0]) => editor.view.dispatch(tr);
  const fit = () => {
    const node = editor.state.doc.nodeAt(table.pos);
    if (!node) return false;
    const map = TableMap.get(node);
    const firstRow = table.dom.querySelector("tr");
    const drawn: number[] = [];
    if (firstRow) {
      // Drawn width per column, from the first row's cells split over their spans.
      for (const cell of Array.from(firstRow.children) as HTMLElement[]) {
        const span = Number(cell.getAttribute("colspan") ?? 1) || 1;
        for (let i = 0; i < span; i++) drawn.push(cell.getBoundingClientRect().width / span);
      }
    }
    const widths = Array.from({ length: map.width }, (_, col) => {
      const cellPos = map.map[col]!;
      const cell = node.nodeAt(cellPos);
      const rect = map.findCell(cellPos);
      const stored = (cell?.attrs.colwidth as number[] | null)?.[col - rect.left];
      return stored && stored > 0 ? stored : (drawn[col] ?? 0);
    });
    const wrapper = table.dom.parentElement ?? table.dom;
    const style = getComputedStyle(wrapper);
    const inner = wrapper.clientWidth - parseFloat(style.paddingLeft || "0") - parseFloat(style.paddingRight || "0");
    return setTableColumnWidths(editor.state, dispatch, table.pos, fitColumnWidths(widths, inner));
  };
  const borderRow = (mode: BorderMode, caption: string | null) => (
    <div className="tt-row" key={mode}>
      {caption && <span className="tt-caption">{caption}</span>}
      {BORDERS.map((b) => (
        <button
          key={b.label}
          type="button"
          className="tt-border"
          title={mode === "each" ? `${b.title} — each cell` : b.title}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => applyCellBorders(editor.state, dispatch, b.value, mode)}
        >
          <span className={`tt-line tt-line-${b.value ?? "none"}`} />
          {b.label}
        </button>
      ))}
    </div>
  );
  const btn = (label: string, title: string, action: () => void, extra = "") => (
    <button type="button" className={`tt-btn ${extra}`} title={title} aria-label={title} onMouseDown={(e) => e.preventDefault()} onClick={action}>
      {label}
    </button>
  );
  return (
    <div ref={ref} className="table-toolbar" data-testid="table-toolbar" style={{ top: position?.top ?? -9999, left: position?.left ?? -9999 }}>
      <div className="tt-row">
        {btn("+ Col", "Add column right", run(() => editor.chain().focus().addColumnAfter().run()))}
        {btn("− Col", "Delete active column", run(() => editor.chain().focus().deleteColumn().run()))}
        {btn("+ Row", "Add row below", run(() => editor.chain().focus().addRowAfter().run()))}
        {btn("− Row", "Delete active row", run(() => editor.chain().focus().deleteRow().run()))}
        {btn("Color", "Cell fill color", () => setPanel(panel === "fill" ? null : "fill"), panel === "fill" ? "on" : "")}
        {btn("Border", "Cell border", () => setPanel(panel === "border" ? null : "border"), panel === "border" ? "on" : "")}
        {spanning
          ? btn("Unmerge", "Unmerge cells", run(() => editor.chain().focus().splitCell().run()))
          : btn("Merge", "Merge cells", run(() => editor.chain().focus().mergeCells().run()))}
        {btn("Fit", "Fit table to width", run(fit))}
        {btn("Delete", "Delete table", run(() => editor.chain().focus().deleteTable().run()), "danger")}
      </div>
      {panel === "fill" && (
        <div className="tt-row">
          {BACKGROUND_PALETTE.map((c) => (
            <button
              key={c.label}
              type="button"
              className={`swatch${c.color ? "" : " no-fill"}`}
              title={c.color ? `Fill: ${c.label}` : "No fill"}
              style={{ background: c.color ?? undefined }}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => {
                applyCellFill(editor.state, dispatch, c.color);
                setPanel(null);
              }}
            />
          ))}
        </div>
      )}
      {panel === "border" && (cellSelection ? [borderRow("outline", "Outline"), borderRow("each", "Each cell")] : borderRow("outline", null))}
    </div>
  );
}
