import { useEffect, useRef, type RefObject } from "react";

/** Closes a floating element on any click or right click outside it, and on Escape. */
export function useDismissOnOutside(ref: RefObject<HTMLElement | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const outside = (e: Event) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close.current();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") close.current();
    };
    // Registered after the opening event has finished, so it does not close at once.
    const timer = window.setTimeout(() => {
      document.addEventListener("mousedown", outside, true);
      document.addEventListener("contextmenu", outside, true);
      document.addEventListener("keydown", key);
    }, 0);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("contextmenu", outside, true);
      document.removeEventListener("keydown", key);
    };
  }, [ref]);
}
