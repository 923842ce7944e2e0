import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { closeSearchPalette, isSearchPaletteOpen } from "./searchPaletteState";
import { useSearchShortcut } from "./useSearchShortcut";

afterEach(closeSearchPalette);

describe("the search palette key from anywhere", () => {
  it.each<[string, KeyboardEventInit, boolean]>([
    ["Ctrl+K", { key: "k", code: "KeyK", ctrlKey: true }, true],
    ["Ctrl+K on a Russian layout", { key: "л", code: "KeyK", ctrlKey: true }, true],
    ["⌘K on a Russian layout", { key: "л", code: "KeyK", metaKey: true }, true],
    ["Ctrl+Shift+K is the link key", { key: "Л", code: "KeyK", ctrlKey: true, shiftKey: true }, false],
    ["a plain л", { key: "л", code: "KeyK" }, false],
  ])("%s", (_name, init, opens) => {
    const hook = renderHook(() => useSearchShortcut());
    const event = new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(isSearchPaletteOpen()).toBe(opens);
    expect(event.defaultPrevented).toBe(opens);
    hook.unmount();
  });
});
