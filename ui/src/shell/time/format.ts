// Dates, month and weekday names in the UI language ("en" or "ru"; any other
// code reads as "en") from the platform's CLDR data. The core prints the same
// texts through ICU with the same patterns.

import { daysFromCivil, MS_PER_DAY, MS_PER_HOUR, validInstant } from "./civil";
import { dateKeyMidnightUtc } from "./dateKey";
import { resolveTimeZone } from "./timeZone";

export type NameWidth = "long" | "short" | "narrow";

export function uiLocale(language: string): "en" | "ru" {
  return language === "ru" ? "ru" : "en";
}

const formatters = new Map<string, Intl.DateTimeFormat>();

function format(instant: number, zone: string, language: string, options: Intl.DateTimeFormatOptions): string {
  const ms = validInstant(instant);
  if (ms === null) return "";
  const timeZone = resolveTimeZone(zone);
  const locale = uiLocale(language);
  const key = `${locale}|${timeZone}|${JSON.stringify(options)}`;
  let formatter = formatters.get(key);
  if (formatter === undefined) {
    formatter = new Intl.DateTimeFormat(locale, { ...options, timeZone });
    formatters.set(key, formatter);
  }
  // CLDR releases differ on (narrow) no-break spaces inside dates ("2026 г.");
  // titles become stored names, so both sides print a plain space.
  return formatter.format(ms).replace(/[\u00a0\u202f]/g, " ");
}

/** Day number and abbreviated month in `zone` ("Mar 14", "14 мар."); "" for a bad instant. */
export function formatDayMonthShort(instant: number, zone: string, language: string): string {
  return format(instant, zone, language, { day: "numeric", month: "short" });
}

/** Day, full month and year of a date key at 12:00 UTC ("March 14, 2026"); a malformed key comes back unchanged. */
export function formatDailyTitle(key: string, language: string): string {
  const midnight = dateKeyMidnightUtc(key);
  if (midnight === null) return key;
  return format(midnight + 12 * MS_PER_HOUR, "UTC", language, { day: "numeric", month: "long", year: "numeric" });
}

/** Long weekday, long month and day in `zone` ("Saturday, March 14"); "" for a bad instant. */
export function formatWeekdayDayMonth(instant: number, zone: string, language: string): string {
  return format(instant, zone, language, { weekday: "long", month: "long", day: "numeric" });
}

/** The twelve month names, January first, in their stand-alone form ("март"). */
export function monthNames(language: string, width: NameWidth): string[] {
  const names: string[] = [];
  for (let month = 1; month <= 12; month++) {
    const noon = daysFromCivil(2026, month, 10) * MS_PER_DAY + 12 * MS_PER_HOUR;
    names.push(format(noon, "UTC", language, { month: width }));
  }
  return names;
}

/** The seven weekday names, Monday first, in their stand-alone form. */
export function weekdayNames(language: string, width: NameWidth): string[] {
  // 2026-03-16 is a Monday.
  const mondayNoon = daysFromCivil(2026, 3, 16) * MS_PER_DAY + 12 * MS_PER_HOUR;
  const names: string[] = [];
  for (let i = 0; i < 7; i++) names.push(format(mondayNoon + i * MS_PER_DAY, "UTC", language, { weekday: width }));
  return names;
}
