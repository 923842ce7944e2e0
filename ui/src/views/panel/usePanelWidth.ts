import { useCallback, useState, type PointerEvent } from "react";

export const PANEL_WIDTH = { initial: 380, min: 200, max: 500 };

/** The panel's width, dragged by its left-edge handle (left widens); kept until a reload. */
let remembered = PANEL_WIDTH.initial;

export function usePanelWidth(): { width: number; resizing: boolean; onPointerDown: (e: PointerEvent<HTMLElement>) => void } {
  const [width, setWidth] = useState(remembered);
  const [resizing, setResizing] = useState(false);
  const onPointerDown = useCallback(
    (e: PointerEvent<HTMLElement>) => {
      if (e.button !== 0) return;
      e.preventDefault();
      const startX = e.clientX;
      const startWidth = width;
      setResizing(true);
      const move = (ev: globalThis.PointerEvent) => {
        remembered = Math.max(PANEL_WIDTH.min, Math.min(PANEL_WIDTH.max, startWidth - (ev.clientX - startX)));
        setWidth(remembered);
      };
      const up = () => {
        setResizing(false);
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
    },
    [width],
  );
  return { width, resizing, onPointerDown };
}
