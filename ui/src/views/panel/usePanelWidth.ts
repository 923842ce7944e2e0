import { useResizableWidth, type ResizableWidth } from "../../kit";

export const PANEL_WIDTH = { initial: 380, min: 200, max: 500 };

/** The panel's width, dragged by its left-edge handle (left widens); kept until a reload. */
let remembered = PANEL_WIDTH.initial;
const remember = (width: number) => {
  remembered = width;
};

export function usePanelWidth(): ResizableWidth {
  return useResizableWidth(remembered, PANEL_WIDTH.min, PANEL_WIDTH.max, -1, remember);
}
