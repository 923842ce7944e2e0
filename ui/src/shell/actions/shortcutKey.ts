// Shortcuts are named by the Latin letter or digit on the key. With another
// layout active `key` is what that layout types ("л" on the K key of a Russian
// keyboard), so the key's position (`code`) decides whenever `key` is not the
// Latin character itself.

export type ShortcutEvent = Pick<KeyboardEvent, "key" | "code" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey">;

/** The Latin letter (lower case) or digit of the pressed key, or null for other keys. */
export function shortcutChar(e: Pick<KeyboardEvent, "key" | "code">): string | null {
  const key = e.key.length === 1 ? e.key.toLowerCase() : "";
  if (/^[a-z0-9]$/.test(key)) return key;
  const byPosition = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code ?? "");
  if (byPosition) return (byPosition[1] ?? byPosition[2] ?? "").toLowerCase();
  return null;
}

/** ⌘ or Ctrl with `char`, Shift exactly as asked, never Alt (AltGr arrives as Ctrl+Alt). */
export function isModShortcut(e: ShortcutEvent, char: string, opts: { shift?: boolean } = {}): boolean {
  if (!(e.metaKey || e.ctrlKey) || e.altKey) return false;
  if (e.shiftKey !== (opts.shift ?? false)) return false;
  return shortcutChar(e) === char;
}
