import { useCallback, useRef, useState, type PointerEvent } from "react";

export interface ResizableWidth {
  width: number;
  onPointerDown: (e: PointerEvent<HTMLElement>) => void;
  dragging: boolean;
}

/**
 * A width changed by dragging a handle, clamped to [min, max]. `direction`
 * is 1 when dragging right widens (a handle on the right edge), -1 when
 * dragging left does. Widths are not stored here: `onResize` lets a caller
 * keep the last one and pass it back as `initial`.
 */
export function useResizableWidth(
  initial: number,
  min: number,
  max: number,
  direction: 1 | -1 = 1,
  onResize?: (width: number) => void,
): ResizableWidth {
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
        const clamped = Math.max(min, Math.min(max, next));
        onResize?.(clamped);
        setWidth(clamped);
      };
      const up = () => {
        setDragging(false);
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
    },
    [width, min, max, direction, onResize],
  );
  return { width, onPointerDown, dragging };
}
