// Date keys: calendar days that stand alone, spelled YYYY-MM-DD (years
// 0000-9999). Day arithmetic on keys is done at midnight UTC, so no zone's
// daylight-saving change can shift it.

import { civilFromDays, daysFromCivil, daysInMonth, MS_PER_DAY } from "./civil";

export interface DateKeyFields {
  year: number;
  month0: number;
  day: number;
}

/** The fields of a well-formed key of an existing day ("2026-02-30" is not one). */
export function parseDateKey(key: string): DateKeyFields | null {
  if (typeof key !== "string") return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return { year, month0: month - 1, day };
}

/** The key of a day; null when the year is outside 0-9999 or the day does not exist. */
export function formatDateKey(year: number, month0: number, day: number): string | null {
  if (![year, month0, day].every(Number.isInteger)) return null;
  if (year < 0 || year > 9999 || month0 < 0 || month0 > 11 || day < 1 || day > daysInMonth(year, month0 + 1)) {
    return null;
  }
  const pad = (n: number, width: number) => String(n).padStart(width, "0");
  return `${pad(year, 4)}-${pad(month0 + 1, 2)}-${pad(day, 2)}`;
}

/** Midnight UTC of the key's day. */
export function dateKeyMidnightUtc(key: string): number | null {
  const f = parseDateKey(key);
  return f === null ? null : daysFromCivil(f.year, f.month0 + 1, f.day) * MS_PER_DAY;
}

/** Whole days from b to a: (midnight UTC of a − midnight UTC of b) / 86 400 000. */
export function dayDiff(a: string, b: string): number | null {
  const ma = dateKeyMidnightUtc(a);
  const mb = dateKeyMidnightUtc(b);
  return ma === null || mb === null ? null : Math.round((ma - mb) / MS_PER_DAY);
}

/** The key `n` days after `key` (before it for negative n). */
export function addDaysToKey(key: string, n: number): string | null {
  const midnight = dateKeyMidnightUtc(key);
  // Keys span 10 000 years; a larger step can only leave them.
  if (midnight === null || typeof n !== "number" || !(Math.abs(n) <= 4_000_000)) return null;
  const date = civilFromDays(midnight / MS_PER_DAY + Math.floor(n));
  return formatDateKey(date.year, date.month - 1, date.day);
}
