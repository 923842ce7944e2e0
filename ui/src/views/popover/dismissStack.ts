// Open floating controls, innermost last. A press outside closes the
// innermost ones up to the first that contains it, so a date picker opened
// from a popover closes alone when the popover itself is pressed; Escape
// closes only the innermost.

export interface DismissEntry {
  element: () => HTMLElement | null;
  /** Presses inside these (such as the button that opened the control) do not close it. */
  ignore: () => (HTMLElement | null | undefined)[];
  /** True while outside presses must not close it (a child picker is open). */
  holdOutside?: () => boolean;
  dismiss: () => void;
}

const stack: DismissEntry[] = [];
let installed = false;

function contains(entry: DismissEntry, target: Node): boolean {
  if (entry.element()?.contains(target)) return true;
  return entry.ignore().some((el) => el?.contains(target));
}

function onPress(event: Event): void {
  const target = event.target as Node | null;
  if (!target) return;
  for (let i = stack.length - 1; i >= 0; i--) {
    const entry = stack[i]!;
    if (contains(entry, target)) return;
    if (entry.holdOutside?.()) return;
    entry.dismiss();
  }
}

function onKey(event: KeyboardEvent): void {
  if (event.key !== "Escape" || stack.length === 0) return;
  event.stopPropagation();
  event.preventDefault();
  stack[stack.length - 1]!.dismiss();
}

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
