import { afterEach, describe, expect, it, vi } from "vitest";
import vectors from "../../../../tests/vectors/time.json";
import {
  addDaysToKey,
  atTimeOfDay,
  dateKeyInZone,
  dayDiff,
  deviceTimeZone,
  endOfDayInZone,
  endOfDayOf,
  formatDailyTitle,
  formatDayMonthShort,
  formatWeekdayDayMonth,
  monthNames,
  reanchorEndOfDay,
  reanchorWallClock,
  relativeTime,
  resolveTimeZone,
  todayKey,
  weekdayNames,
  zonedInstant,
  zoneOffsetMinutes,
  zonedParts,
} from "./index";
import type { NameWidth } from "./index";

type Fields7 = [number, number, number, number, number, number, number];

// Vitest's case titles: the note when there is one, else the inputs.
const title = (c: object) => ("note" in c && typeof c.note === "string" ? c.note : JSON.stringify(c));

afterEach(() => vi.restoreAllMocks());

describe("shared vectors: zones", () => {
  it.each(vectors.resolveTimeZone)("resolveTimeZone $zone", (c) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const want = c.expect === "device" ? deviceTimeZone() : c.expect;
    expect(resolveTimeZone(c.zone)).toBe(want);
    if (c.logs) {
      expect(warn).toHaveBeenCalledTimes(1);
      const line = String(warn.mock.calls[0]?.[0]);
      expect(line.startsWith("[time] unknown time zone ")).toBe(true);
      expect(line).not.toContain("\n");
      // Logged once per name, not once per call.
      resolveTimeZone(c.zone);
      expect(warn).toHaveBeenCalledTimes(1);
    } else {
      expect(warn).not.toHaveBeenCalled();
    }
  });
});

describe("shared vectors: instants and wall clocks", () => {
  it.each(vectors.zonedParts)("zonedParts %#", (c) => {
    expect(zonedParts(c.instant, c.zone), title(c)).toEqual(c.expect);
  });
  it.each(vectors.zoneOffsetMinutes)("zoneOffsetMinutes %#", (c) => {
    expect(zoneOffsetMinutes(c.instant, c.zone), title(c)).toBe(c.expect);
  });
  it.each(vectors.zonedInstant)("zonedInstant %#", (c) => {
    expect(zonedInstant(...(c.fields as Fields7), c.zone), title(c)).toBe(c.expect);
  });
  it.each(vectors.endOfDayInZone)("endOfDayInZone %#", (c) => {
    const [y, m0, d] = c.fields as [number, number, number];
    expect(endOfDayInZone(y, m0, d, c.zone), title(c)).toBe(c.expect);
  });
  it.each(vectors.dateKeyInZone)("dateKeyInZone %#", (c) => {
    expect(dateKeyInZone(c.instant, c.zone), title(c)).toBe(c.expect);
  });
  it.each(vectors.todayKey)("todayKey %#", (c) => {
    expect(todayKey(c.zone, c.now), title(c)).toBe(c.expect);
  });
  it.each(vectors.atTimeOfDay)("atTimeOfDay %#", (c) => {
    expect(atTimeOfDay(c.instant, c.hour, c.minute, c.zone), title(c)).toBe(c.expect);
  });
  it.each(vectors.reanchorWallClock)("reanchorWallClock %#", (c) => {
    expect(reanchorWallClock(c.instant, c.from, c.to), title(c)).toBe(c.expect);
  });
  it.each(vectors.reanchorEndOfDay)("reanchorEndOfDay %#", (c) => {
    expect(reanchorEndOfDay(c.instant, c.from, c.to), title(c)).toBe(c.expect);
  });
  it.each(vectors.endOfDayOf)("endOfDayOf %#", (c) => {
    expect(endOfDayOf(c.instant, c.zone), title(c)).toBe(c.expect);
  });
  it.each(vectors.roundTrip)("round trip $iso $zone", (c) => {
    const there = (instant: number) => {
      const p = zonedParts(instant, c.zone)!;
      const ms = ((instant % 1000) + 1000) % 1000;
      return zonedInstant(p.year, p.month0, p.day, p.hour, p.minute, p.second, ms, c.zone)!;
    };
    const back = there(c.instant);
    expect(zonedParts(back, c.zone)).toEqual(zonedParts(c.instant, c.zone));
    expect(there(back)).toBe(back);
    if (c.expectSame) expect(back).toBe(c.instant);
    else expect(back).not.toBe(c.instant);
  });
});

describe("shared vectors: date keys", () => {
  it.each(vectors.dayDiff)("dayDiff $a $b", (c) => {
    expect(dayDiff(c.a, c.b)).toBe(c.expect);
  });
  it.each(vectors.addDaysToKey)("addDaysToKey $key $n", (c) => {
    expect(addDaysToKey(c.key, c.n)).toBe(c.expect);
  });
});

describe("shared vectors: formatters", () => {
  it.each(vectors.formatDayMonthShort)("formatDayMonthShort %# $language", (c) => {
    expect(formatDayMonthShort(c.instant, c.zone, c.language)).toBe(c.expect);
  });
  it.each(vectors.formatDailyTitle)("formatDailyTitle $key $language", (c) => {
    expect(formatDailyTitle(c.key, c.language)).toBe(c.expect);
  });
  it.each(vectors.formatWeekdayDayMonth)("formatWeekdayDayMonth %# $language", (c) => {
    expect(formatWeekdayDayMonth(c.instant, c.zone, c.language)).toBe(c.expect);
  });
  it.each(vectors.monthNames)("monthNames $language $width", (c) => {
    expect(monthNames(c.language, c.width as NameWidth)).toEqual(c.expect);
  });
  it.each(vectors.weekdayNames)("weekdayNames $language $width", (c) => {
    expect(weekdayNames(c.language, c.width as NameWidth)).toEqual(c.expect);
  });
  it.each(vectors.relativeTime)("relativeTime %# $language", (c) => {
    expect(relativeTime(c.instant, c.now, c.language, c.justNow), title(c)).toBe(c.expect);
  });
});

// Values only the page can be handed: NaN, infinities, fractions, wrong types.
describe("non-numbers never throw", () => {
  const bad = [NaN, Infinity, -Infinity, 1e300, Number.MAX_VALUE, -Number.MAX_VALUE];
  it.each(bad)("instant %s", (x) => {
    expect(zonedParts(x, "Europe/Berlin")).toBeNull();
    expect(zoneOffsetMinutes(x, "Europe/Berlin")).toBeNull();
    expect(dateKeyInZone(x, "Europe/Berlin")).toBeNull();
    expect(todayKey("Europe/Berlin", x)).toBeNull();
    expect(atTimeOfDay(x, 9, 0, "Europe/Berlin")).toBeNull();
    expect(reanchorWallClock(x, "Europe/Moscow", "America/New_York")).toBeNull();
    expect(reanchorEndOfDay(x, "Europe/Moscow", "America/New_York")).toBeNull();
    expect(endOfDayOf(x, "Europe/Berlin")).toBeNull();
    expect(formatDayMonthShort(x, "Europe/Berlin", "en")).toBe("");
    expect(formatWeekdayDayMonth(x, "Europe/Berlin", "ru")).toBe("");
    expect(relativeTime(x, 0, "en", "just now")).toBe("");
    expect(relativeTime(0, x, "en", "just now")).toBe("");
    expect(zonedInstant(2026, x, 1, 0, 0, 0, 0, "Europe/Berlin")).toBeNull();
    expect(endOfDayInZone(x, 0, 1, "Europe/Berlin")).toBeNull();
    expect(addDaysToKey("2026-03-14", x)).toBeNull();
  });

  it("cuts fractional instants and fields like a Date does", () => {
    const t = Date.UTC(2026, 2, 14, 12, 0, 0, 0);
    expect(zonedParts(t + 0.9, "UTC")).toEqual(zonedParts(t, "UTC"));
    expect(zonedInstant(2026, 2, 14, 12.7, 0, 0, 0, "UTC")).toBe(t);
    expect(addDaysToKey("2026-03-14", -0.5)).toBe("2026-03-13");
  });

  it("takes wrong types from untyped callers without throwing", () => {
    const anyZone = null as unknown as string;
    expect(resolveTimeZone(anyZone)).toBe(deviceTimeZone());
    expect(dayDiff(undefined as unknown as string, "2026-03-14")).toBeNull();
  });
});

describe("zones that are not known", () => {
  it("converts in the device zone", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const t = Date.UTC(2026, 2, 29, 12);
    const device = deviceTimeZone();
    expect(zonedParts(t, "No/Such_Zone_A")).toEqual(zonedParts(t, device));
    expect(endOfDayInZone(2026, 2, 29, "")).toBe(endOfDayInZone(2026, 2, 29, device));
    expect(formatDayMonthShort(t, "No/Such_Zone_A", "en")).toBe(formatDayMonthShort(t, device, "en"));
  });
});
