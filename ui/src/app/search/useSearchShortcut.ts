import { useEffect } from "react";
import { isModShortcut, type ShortcutEvent } from "../../shell/actions";
import { openSearchPalette } from "./searchPaletteState";

/** ⌘K or Ctrl+K (without Shift) opens the search palette from anywhere, whatever the keyboard layout. */
export function isSearchShortcut(e: ShortcutEvent): boolean {
  return isModShortcut(e, "k");
}

export function useSearchShortcut(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSearchShortcut(e)) return;
      e.preventDefault();
      openSearchPalette();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
