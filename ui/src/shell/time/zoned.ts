// Conversions between instants, wall-clock fields in a zone and date keys.
// Instants are ms since the epoch; month0 counts months from 0; zones resolve as
// in timeZone.ts. A NaN, infinite or out-of-range instant (or fields whose
// instant would be) gives null.
//
// Daylight saving: zonedInstant of a wall-clock time inside a spring-forward gap
// gives a nearby valid instant, and inside a fall-back overlap one of the two;
// the rule is fixed so that converting an instant to fields and back always
// gives the same instant.

import { floorDiv, MS_PER_MINUTE, MS_PER_SECOND, utcInstantOfFields, validInstant } from "./civil";
import { formatDateKey } from "./dateKey";
import { wallClockFormatter } from "./timeZone";

export interface ZonedParts {
  year: number;
  month0: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

/** The wall clock of `instant` in `zone`. */
export function zonedParts(instant: number, zone: string): ZonedParts | null {
  const ms = validInstant(instant);
  if (ms === null) return null;
  const fields: Record<string, string> = {};
  for (const part of wallClockFormatter(zone).formatToParts(ms)) fields[part.type] = part.value;
  const yearOfEra = Number(fields.year);
  const year = fields.era?.startsWith("B") ? 1 - yearOfEra : yearOfEra;
  return {
    year,
    month0: Number(fields.month) - 1,
    day: Number(fields.day),
    hour: Number(fields.hour),
    minute: Number(fields.minute),
    second: Number(fields.second),
  };
}

/** (UTC value of the wall-clock fields with seconds − the instant cut to whole seconds) / 60 000, rounded. */
export function zoneOffsetMinutes(instant: number, zone: string): number | null {
  const ms = validInstant(instant);
  const p = ms === null ? null : zonedParts(ms, zone);
  if (ms === null || p === null) return null;
  const wall = utcInstantOfFields(p.year, p.month0, p.day, p.hour, p.minute, p.second, 0);
  if (wall === null) return null;
  return Math.round((wall - floorDiv(ms, MS_PER_SECOND) * MS_PER_SECOND) / MS_PER_MINUTE);
}

/** The instant whose wall clock in `zone` shows these fields; out-of-range fields carry over. */
export function zonedInstant(
  year: number,
  month0: number,
  day: number,
  hour: number,
  minute: number,
  second: number,
  millisecond: number,
  zone: string,
): number | null {
  const guess = utcInstantOfFields(year, month0, day, hour, minute, second, millisecond);
  if (guess === null) return null;
  const offset1 = zoneOffsetMinutes(guess, zone);
  if (offset1 === null) return null;
  const candidate = guess - offset1 * MS_PER_MINUTE;
  const offset2 = zoneOffsetMinutes(candidate, zone);
  if (offset2 === null) return null;
  // Across a change the second offset is the one in force at the answer.
  return validInstant(offset2 === offset1 ? candidate : guess - offset2 * MS_PER_MINUTE);
}

/** 23:59:59.999 of the day in `zone`: how a date-only due date is stored. */
export function endOfDayInZone(year: number, month0: number, day: number, zone: string): number | null {
  return zonedInstant(year, month0, day, 23, 59, 59, 999, zone);
}

/** YYYY-MM-DD of the instant's day in `zone`; null also for years outside 0-9999. */
export function dateKeyInZone(instant: number, zone: string): string | null {
  const p = zonedParts(instant, zone);
  return p === null ? null : formatDateKey(p.year, p.month0, p.day);
}

/** The date key of `now` in `zone`. */
export function todayKey(zone: string, now: number = Date.now()): string | null {
  return dateKeyInZone(now, zone);
}

/** hour:minute:00.000 on the instant's calendar day in `zone`. */
export function atTimeOfDay(instant: number, hour: number, minute: number, zone: string): number | null {
  const p = zonedParts(instant, zone);
  return p === null ? null : zonedInstant(p.year, p.month0, p.day, hour, minute, 0, 0, zone);
}

/** The instant in `to` showing the year, month, day, hour and minute `instant` shows in `from`. */
export function reanchorWallClock(instant: number, from: string, to: string): number | null {
  const p = zonedParts(instant, from);
  return p === null ? null : zonedInstant(p.year, p.month0, p.day, p.hour, p.minute, 0, 0, to);
}

/** The end, in `to`, of the instant's calendar day in `from`. */
export function reanchorEndOfDay(instant: number, from: string, to: string): number | null {
  const p = zonedParts(instant, from);
  return p === null ? null : endOfDayInZone(p.year, p.month0, p.day, to);
}

/** The last millisecond of the instant's day in `zone`. */
export function endOfDayOf(instant: number, zone: string): number | null {
  return reanchorEndOfDay(instant, zone, zone);
}
