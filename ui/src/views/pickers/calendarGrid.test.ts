import { describe, expect, it } from "vitest";
import { calendarCells } from "./calendarGrid";
import { shiftMonth } from "./calendarMath";

describe("calendarCells", () => {
  it.each([
    // [year, month0, empty cells before the 1st, total cells]
    [2026, 1, 6, 35], // February 2026 starts on a Sunday
    [2026, 5, 0, 35], // June 2026 starts on a Monday
    [2024, 1, 3, 35], // leap February starting on a Thursday
    [2026, 7, 5, 42], // August 2026: Saturday start, 31 days, six rows
  ])("%d-%d starts after %d empty cells", (year, month0, leading, total) => {
    const cells = calendarCells(year, month0);
    expect(cells.findIndex((c) => c === 1)).toBe(leading);
    expect(cells.length).toBe(total);
  });

  it("moves across year ends", () => {
    expect(shiftMonth(2026, 0, -1)).toEqual({ year: 2025, month0: 11 });
    expect(shiftMonth(2026, 11, 1)).toEqual({ year: 2027, month0: 0 });
  });
});
