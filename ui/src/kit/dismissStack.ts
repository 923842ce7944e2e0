// Everything floating that closes on its own — popovers, menus, dialogs — in
// the order it opened, innermost last. Escape closes only the innermost. A
// press outside closes the innermost ones up to the first that contains it,
// so a date picker opened from a popover closes alone when the popover itself
// is pressed. A dialog stops that walk: it is closed by its own backdrop, and
// whatever lies beneath it stays open.

export interface DismissEntry {
  element: () => HTMLElement | null;
  /** Presses inside these (such as the button that opened the control) do not close it. */
  ignore?: () => (HTMLElement | null | undefined)[];
  /** True while outside presses must not close it (a child picker is open). */
  holdOutside?: () => boolean;
  /** A dialog: outside presses never close it and nothing beneath it. */
  modal?: boolean;
  dismiss: () => void;
}

const stack: DismissEntry[] = [];
let installed = false;

function contains(entry: DismissEntry, target: Node): boolean {
  if (entry.element()?.contains(target)) return true;
  return (entry.ignore?.() ?? []).some((el) => el?.contains(target));
}

function onPress(event: Event): void {
  const target = event.target as Node | null;
  if (!target) return;
  for (let i = stack.length - 1; i >= 0; i--) {
    const entry = stack[i]!;
    if (contains(entry, target)) return;
    if (entry.modal || entry.holdOutside?.()) return;
    entry.dismiss();
  }
}

function onKey(event: KeyboardEvent): void {
  if (event.key !== "Escape" || stack.length === 0) return;
  event.stopPropagation();
  event.preventDefault();
  stack[stack.length - 1]!.dismiss();
}

/** Adds `entry` as the innermost; the returned function takes it off again. */
export function pushDismiss(entry: DismissEntry): () => void {
  if (!installed) {
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("touchstart", onPress, true);
    document.addEventListener("keydown", onKey, true);
    installed = true;
  }
  stack.push(entry);
  return () => {
    const at = stack.indexOf(entry);
    if (at >= 0) stack.splice(at, 1);
  };
}

/** True when `entry` is the innermost dialog (popovers above it do not count). */
export function isTopModal(entry: DismissEntry): boolean {
  for (let i = stack.length - 1; i >= 0; i--) {
    if (stack[i]!.modal) return stack[i] === entry;
  }
  return false;
}

/** How many dialogs are open. */
export function openModalCount(): number {
  return stack.filter((entry) => entry.modal).length;
}
