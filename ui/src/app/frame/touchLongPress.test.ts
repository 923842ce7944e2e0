import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installTouchLongPress } from "./touchLongPress";

function touch(target: Element, type: string, x: number, y: number, fingers = 1) {
  const point = { clientX: x, clientY: y, target, identifier: 1 };
  const list = Array.from({ length: type === "touchend" ? 0 : fingers }, () => point);
  const e = new Event(type, { bubbles: true }) as Event & { touches: unknown };
  Object.defineProperty(e, "touches", { value: list });
  target.dispatchEvent(e);
}

describe("touch long-press", () => {
  let uninstall: () => void;
  let row: HTMLDivElement;
  let menus: MouseEvent[];
  const record = (e: Event) => menus.push(e as MouseEvent);
  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '<div id="row">row</div><input id="field"><div data-no-long-press><span id="inner">x</span></div>';
    row = document.getElementById("row") as HTMLDivElement;
    menus = [];
    document.addEventListener("contextmenu", record);
    uninstall = installTouchLongPress();
  });
  afterEach(() => {
    uninstall();
    document.removeEventListener("contextmenu", record);
    vi.useRealTimers();
  });

  it("a finger held 500 ms opens the context menu at the touch point", () => {
    touch(row, "touchstart", 40, 50);
    vi.advanceTimersByTime(499);
    expect(menus).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(menus).toHaveLength(1);
    expect([menus[0]!.clientX, menus[0]!.clientY, menus[0]!.target]).toEqual([40, 50, row]);
  });

  it.each([
    ["moving more than 10 px", () => touch(row, "touchmove", 52, 50)],
    ["lifting the finger", () => touch(row, "touchend", 40, 50)],
    ["a second finger", () => touch(row, "touchstart", 40, 50, 2)],
  ])("%s cancels the wait", (_what, interrupt) => {
    touch(row, "touchstart", 40, 50);
    vi.advanceTimersByTime(200);
    interrupt();
    vi.advanceTimersByTime(1000);
    expect(menus).toHaveLength(0);
  });

  it("a small tremor does not cancel it", () => {
    touch(row, "touchstart", 40, 50);
    touch(row, "touchmove", 46, 56);
    vi.advanceTimersByTime(500);
    expect(menus).toHaveLength(1);
  });

  it.each([["#field"], ["#inner"]])("is not used inside %s", (selector) => {
    touch(document.querySelector(selector)!, "touchstart", 1, 1);
    vi.advanceTimersByTime(1000);
    expect(menus).toHaveLength(0);
  });
});
