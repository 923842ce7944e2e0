import { describe, expect, it } from "vitest";
import { placePopover, pointAnchor } from "./placement";

const viewport = { width: 800, height: 600 };
const size = { width: 200, height: 150 };
const at = (top: number, left: number, height = 20, width = 60) => ({ top, left, bottom: top + height, right: left + width });

describe("placePopover", () => {
  it.each([
    ["below with room", at(100, 100), "below", { top: 128, left: 100 }],
    ["below flips above at the bottom", at(500, 100), "below", { top: 342, left: 100 }],
    ["below stays in at the top when neither fits", at(20, 100, 560), "below", { top: 8, left: 100 }],
    ["above with room", at(300, 100), "above", { top: 142, left: 100 }],
    ["above without room goes below", at(50, 100), "above", { top: 78, left: 100 }],
    ["kept inside the right edge", at(100, 700), "below", { top: 128, left: 592 }],
  ] as const)("%s", (_name, anchor, placement, expected) => {
    expect(placePopover(anchor, size, viewport, placement)).toEqual(expected);
  });

  // A menu opens at the pointer (no gap) but keeps 8 px off the window's border.
  it.each([
    ["at the pointer with room", pointAnchor(100, 100), { top: 101, left: 100 }],
    ["flips above the pointer at the bottom", pointAnchor(100, 590), { top: 440, left: 100 }],
    ["kept off the right border", pointAnchor(795, 100), { top: 101, left: 592 }],
    ["kept off the top when tall and low", pointAnchor(100, 100), { top: 8, left: 100 }, { width: 200, height: 595 }],
  ] as const)("menu %s", (_name, anchor, expected, box: { width: number; height: number } = size) => {
    expect(placePopover(anchor, box, viewport, "below", 0, 8)).toEqual(expected);
  });
});
