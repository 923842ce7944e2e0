import { useCallback, useRef, useState, type PointerEvent } from "react";

export interface ResizableWidth {
  width: number;
  onPointerDown: (e: PointerEvent<HTMLElement>) => void;
  dragging: boolean;
}

/**
 * A width changed by dragging a handle, clamped to [min, max]. `direction`
 * is 1 when dragging right widens (a handle on the right edge), -1 when
 * dragging left does. Widths are not stored: each start begins at `initial`.
 */
export function useResizableWidth(initial: number, min: number, max: number, direction: 1 | -1 = 1): ResizableWidth {
  const [width, setWidth] = useState(initial);
  const [dragging, setDragging] = useState(false);
  const startRef = useRef({ x: 0, width: initial });
  const onPointerDown = useCallback(
    (e: PointerEvent<HTMLElement>) => {
      if (e.button !== 0) return;
      e.preventDefault();
      startRef.current = { x: e.clientX, width };
      setDragging(true);
      const move = (ev: globalThis.PointerEvent) => {
        const next = startRef.current.width + direction * (ev.clientX - startRef.current.x);
        setWidth(Math.max(min, Math.min(max, next)));
      };
      const up = () => {
        setDragging(false);
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
    },
    [width, min, max, direction],
  );
  return { width, onPointerDown, dragging };
}
