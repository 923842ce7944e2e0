import { describe, expect, it } from "vitest";
import { dueClock, pickDay, pickTime, switchExactTime } from "./dueEdits";

const ZONE = "Europe/Moscow"; // UTC+3, no daylight saving
const utc = (d: number, h: number, m = 0, s = 0, ms = 0) => Date.UTC(2026, 2, d, h, m, s, ms);
const endOf14th = utc(14, 20, 59, 59, 999); // 23:59:59.999 in Moscow

describe("due-date edits in the user's zone", () => {
  it("switching exact time moves the due day to 09:00 and back to its end", () => {
    const on = switchExactTime({ dueDate: endOf14th }, true, ZONE);
    expect(on).toEqual({ dueHasTime: true, dueDate: utc(14, 6) });
    expect(switchExactTime({ dueDate: on.dueDate! }, false, ZONE)).toEqual({ dueHasTime: false, dueDate: endOf14th });
  });

  it("switching without a due date only flips the flag, and the clock reads 09:00", () => {
    expect(switchExactTime({ dueDate: null }, true, ZONE)).toEqual({ dueHasTime: true });
    expect(dueClock({ dueDate: null }, ZONE)).toEqual({ hour: 9, minute: 0 });
    expect(pickTime({ dueDate: null }, 10, 30, ZONE)).toBeNull();
  });

  it.each([
    ["date-only takes the day's end", { dueDate: null, dueHasTime: false }, { dueDate: utc(20, 20, 59, 59, 999) }],
    ["timed keeps the current clock", { dueDate: utc(14, 14, 45), dueHasTime: true }, { dueDate: utc(20, 14, 45) }],
    ["timed without a due date starts at 09:00", { dueDate: null, dueHasTime: true }, { dueDate: utc(20, 6) }],
  ])("a picked day: %s", (_name, task, expected) => {
    expect(pickDay(task, utc(20, 20, 59, 59, 999), ZONE)).toEqual(expected);
  });

  it("clearing the date leaves exact time alone", () => {
    expect(pickDay({ dueDate: utc(14, 6), dueHasTime: true }, null, ZONE)).toEqual({ dueDate: null });
  });

  it("a picked time keeps the due day", () => {
    expect(pickTime({ dueDate: utc(14, 6) }, 23, 5, ZONE)).toEqual({ dueDate: utc(14, 20, 5) });
  });
});
