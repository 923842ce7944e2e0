// On touch screens a finger held still for 500 ms produces a context-menu
// event at the touch point, so every right-click menu opens by long-press.

const HOLD_MS = 500;
const SLOP_PX = 10;
const SUPPRESS_MS = 700;
/** Elements (and their insides) that opt out of long-press. */
export const LONG_PRESS_OPT_OUT = "data-no-long-press";

function excluded(target: Element | null): boolean {
  if (!target) return true;
  return !!target.closest(`[${LONG_PRESS_OPT_OUT}], input, textarea, select, [contenteditable=""], [contenteditable="true"]`);
}

/** Installs the long-press on `root`; returns the uninstall. */
export function installTouchLongPress(root: Document | HTMLElement = document): () => void {
  let timer: number | null = null;
  let start: { x: number; y: number; target: Element } | null = null;
  let synthesizedAt = -Infinity;

  const cancel = () => {
    if (timer !== null) window.clearTimeout(timer);
    timer = null;
    start = null;
  };

  const onTouchStart = (e: Event) => {
    const te = e as TouchEvent;
    if (te.touches.length !== 1) return cancel();
    const touch = te.touches[0]!;
    const target = touch.target instanceof Element ? touch.target : null;
    if (excluded(target)) return cancel();
    start = { x: touch.clientX, y: touch.clientY, target: target! };
    timer = window.setTimeout(() => {
      if (!start) return;
      const { x, y, target: on } = start;
      cancel();
      synthesizedAt = performance.now();
      on.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));
    }, HOLD_MS);
  };

  const onTouchMove = (e: Event) => {
    const touch = (e as TouchEvent).touches[0];
    if (!start || !touch) return;
    if (Math.hypot(touch.clientX - start.x, touch.clientY - start.y) > SLOP_PX) cancel();
  };

  const onContextMenu = (e: Event) => {
    if (!e.isTrusted) return;
    if (performance.now() - synthesizedAt < SUPPRESS_MS) {
      e.preventDefault();
      e.stopImmediatePropagation();
      return;
    }
    if (timer !== null) cancel();
  };

  root.addEventListener("touchstart", onTouchStart, { passive: true });
  root.addEventListener("touchmove", onTouchMove, { passive: true });
  root.addEventListener("touchend", cancel);
  root.addEventListener("touchcancel", cancel);
  root.addEventListener("contextmenu", onContextMenu, true);
  return () => {
    cancel();
    root.removeEventListener("touchstart", onTouchStart);
    root.removeEventListener("touchmove", onTouchMove);
    root.removeEventListener("touchend", cancel);
    root.removeEventListener("touchcancel", cancel);
    root.removeEventListener("contextmenu", onContextMenu, true);
  };
}
