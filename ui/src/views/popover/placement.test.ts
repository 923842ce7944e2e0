import { describe, expect, it } from "vitest";
import { placePopover } from "./placement";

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
});
