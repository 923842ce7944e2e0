import { describe, expect, it } from "vitest";
import { isModShortcut, type ShortcutEvent } from "./shortcutKey";

const press = (key: string, code: string, mods: Partial<ShortcutEvent> = {}): ShortcutEvent => ({
  key,
  code,
  metaKey: false,
  ctrlKey: true,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe("shortcut keys by letter or by position", () => {
  it.each<[string, ShortcutEvent, string, { shift?: boolean }, boolean]>([
    ["Latin Ctrl+K", press("k", "KeyK"), "k", {}, true],
    ["Latin ⌘K", press("k", "KeyK", { ctrlKey: false, metaKey: true }), "k", {}, true],
    ["Russian layout Ctrl+K (л)", press("л", "KeyK"), "k", {}, true],
    ["Russian layout Ctrl+Shift+K (Л)", press("Л", "KeyK", { shiftKey: true }), "k", { shift: true }, true],
    ["Greek layout ⌘K (κ)", press("κ", "KeyK", { ctrlKey: false, metaKey: true }), "k", {}, true],
    ["Shift+1 types ! but is the 1 key", press("!", "Digit1", { shiftKey: true }), "1", { shift: true }, true],
    // A Latin layout that moves letters (Dvorak's K sits on the V key) follows the letter.
    ["Dvorak K on the V key", press("k", "KeyV"), "k", {}, true],
    ["Dvorak V on the K key", press("v", "KeyK"), "k", {}, false],
    ["without ⌘ or Ctrl", press("л", "KeyK", { ctrlKey: false }), "k", {}, false],
    ["with Shift when none is asked", press("Л", "KeyK", { shiftKey: true }), "k", {}, false],
    ["without Shift when it is asked", press("л", "KeyK"), "k", { shift: true }, false],
    ["AltGr (Ctrl+Alt)", press("л", "KeyK", { altKey: true }), "k", {}, false],
    ["another key", press("р", "KeyH"), "k", {}, false],
    ["a named key", press("Enter", "Enter"), "k", {}, false],
  ])("%s", (_name, event, char, opts, expected) => {
    expect(isModShortcut(event, char, opts)).toBe(expected);
  });
});
