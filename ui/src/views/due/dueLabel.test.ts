import { describe, expect, it } from "vitest";
import { dueLabel } from "./dueLabel";

const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;
const NOW = Date.UTC(2026, 2, 14, 12, 0, 0);
const OVERDUE = "var(--color-overdue, #ef4444)";
const SECONDARY = "var(--text-secondary)";

describe("dueLabel", () => {
  it.each([
    // [due − now, text, colour, urgent]
    [-(11 * HOUR + 59 * MIN), "Overdue · 11h 59m", OVERDUE, true],
    [-1, "Overdue · 0h 0m", OVERDUE, true],
    [-12 * HOUR, "Overdue · 12h", OVERDUE, true],
    [-47 * HOUR, "Overdue · 47h", OVERDUE, true],
    [-48 * HOUR, "Overdue · 2d", OVERDUE, true],
    [-364 * DAY, "Overdue · 364d", OVERDUE, true],
    [-365 * DAY, "Overdue · 1+ year", OVERDUE, true],
    [0, "Due in 0h 0m", OVERDUE, true],
    [23 * HOUR + 59 * MIN, "Due in 23h 59m", OVERDUE, true],
    [24 * HOUR, "Due in 1d 0h", SECONDARY, false],
    [6 * DAY + 23 * HOUR, "Due in 6d 23h", SECONDARY, false],
    [7 * DAY, "Due in 7d", SECONDARY, false],
    [364 * DAY + 23 * HOUR, "Due in 364d", SECONDARY, false],
    [365 * DAY, "Due in 1+ year", SECONDARY, false],
  ])("%d ms from now reads %s", (delta, text, color, urgent) => {
    expect(dueLabel(NOW + delta, false, NOW)).toEqual({ text, color, urgent });
  });

  it("shows a done task's short date in muted colour, never overdue", () => {
    const yesterday = NOW - DAY;
    expect(dueLabel(yesterday, true, NOW, "Europe/Moscow")).toEqual({ text: "Mar 13", color: "var(--text-muted)", urgent: false });
  });

  it("reads the done task's day in the user's zone", () => {
    // 22:30 UTC on 13 March is already 14 March in Moscow.
    const lateEvening = Date.UTC(2026, 2, 13, 22, 30);
    expect(dueLabel(lateEvening, true, NOW, "Europe/Moscow").text).toBe("Mar 14");
    expect(dueLabel(lateEvening, true, NOW, "America/New_York").text).toBe("Mar 13");
  });
});
