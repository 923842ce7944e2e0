import { TableCell, TableHeader } from "@tiptap/extension-table";

export type BorderStyle = "dashed" | "thin" | "thick" | "double";
export const BORDER_STYLES: readonly BorderStyle[] = ["dashed", "thin", "thick", "double"];
export const BORDER_SIDES = ["borderTop", "borderRight", "borderBottom", "borderLeft"] as const;
export type BorderSide = (typeof BORDER_SIDES)[number];
const SIDE_ATTRIBUTE: Record<BorderSide, string> = { borderTop: "data-bt", borderRight: "data-br", borderBottom: "data-bb", borderLeft: "data-bl" };

/** The style value as written (browsers turn hex colours into rgb() when read through `style`). */
export function rawStyleValue(el: HTMLElement, property: string): string | null {
  const style = el.getAttribute("style") ?? "";
  for (const part of style.split(";")) {
    const at = part.indexOf(":");
    if (at > 0 && part.slice(0, at).trim().toLowerCase() === property) return part.slice(at + 1).trim() || null;
  }
  return null;
}

function readBorder(el: HTMLElement, name: string): BorderStyle | null {
  const value = el.getAttribute(name);
  return value && (BORDER_STYLES as readonly string[]).includes(value) ? (value as BorderStyle) : null;
}

/** Fill and per-side borders on top of the framework's span, width and alignment attributes. */
function cellAttributes(parent: (() => Record<string, unknown>) | undefined) {
  const attrs: Record<string, unknown> = {
    ...(parent?.() ?? {}),
    backgroundColor: {
      default: null,
      parseHTML: (el: HTMLElement) => rawStyleValue(el, "background-color"),
      renderHTML: (a: { backgroundColor: string | null }) => (a.backgroundColor ? { style: `background-color: ${a.backgroundColor}` } : {}),
    },
  };
  for (const side of BORDER_SIDES) {
    const name = SIDE_ATTRIBUTE[side];
    attrs[side] = {
      default: null,
      parseHTML: (el: HTMLElement) => readBorder(el, name),
      renderHTML: (a: Record<string, unknown>) => (a[side] ? { [name]: a[side] } : {}),
    };
  }
  return attrs;
}

export const TableCellNode = TableCell.extend({
  addAttributes() {
    return cellAttributes(this.parent);
  },
});

export const TableHeaderNode = TableHeader.extend({
  addAttributes() {
    return cellAttributes(this.parent);
  },
});
