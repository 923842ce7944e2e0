import { useEffect, useRef, type RefObject } from "react";
import { isTopModal, pushDismiss, type DismissEntry } from "./dismissStack";
import { cycleFocus, focusableIn } from "./focusable";

/**
 * The behaviour every dialog shares: it joins the dismiss stack as a dialog
 * (Escape closes it while it is the innermost thing open), takes the focus
 * when it opens (the element marked data-autofocus first), keeps Tab inside
 * itself while it is the innermost dialog, and gives the focus back when it
 * closes: to `returnFocus` when given (a click does not focus a button in
 * every engine), else to where the focus was.
 */
export function useModalBehaviour(panel: RefObject<HTMLElement | null>, onClose: () => void, returnFocus?: HTMLElement | null): void {
  const close = useRef(onClose);
  close.current = onClose;
  const opener = useRef(returnFocus);
  opener.current = returnFocus;

  useEffect(() => {
    const entry: DismissEntry = { element: () => panel.current, modal: true, dismiss: () => close.current() };
    const remove = pushDismiss(entry);
    const previous = opener.current ?? (document.activeElement as HTMLElement | null);
    const root = panel.current;
    if (root) {
      const first = root.querySelector<HTMLElement>("[data-autofocus]") ?? focusableIn(root)[0] ?? root;
      first.focus();
      if (first instanceof HTMLInputElement) first.select();
    }
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Tab" || !isTopModal(entry) || !panel.current) return;
      e.preventDefault();
      cycleFocus(focusableIn(panel.current), e.shiftKey);
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      remove();
      if (previous && document.contains(previous)) previous.focus();
    };
  }, [panel]);
}
