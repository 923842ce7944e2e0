import { useEffect, useRef, type RefObject } from "react";
import { cycleFocus, focusableIn } from "./focusable";
import { isTopModal, pushModal, removeModal } from "./modalStack";

/**
 * The behaviour every dialog shares: it joins the modal stack, takes the
 * focus when it opens (the element marked data-autofocus first), keeps Tab
 * inside itself, closes on Escape while top-most, and gives the focus back
 * to where it was when it closes.
 */
export function useModalBehaviour(panel: RefObject<HTMLElement | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const token = pushModal();
    const previous = document.activeElement as HTMLElement | null;
    const root = panel.current;
    if (root) {
      const first = root.querySelector<HTMLElement>("[data-autofocus]") ?? focusableIn(root)[0] ?? root;
      first.focus();
      if (first instanceof HTMLInputElement) first.select();
    }
    const onKey = (e: KeyboardEvent) => {
      if (!isTopModal(token)) return;
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        close.current();
      } else if (e.key === "Tab" && panel.current) {
        e.preventDefault();
        cycleFocus(focusableIn(panel.current), e.shiftKey);
      }
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      removeModal(token);
      if (previous && document.contains(previous)) previous.focus();
    };
  }, [panel]);
}
