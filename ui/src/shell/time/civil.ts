// Proleptic Gregorian arithmetic on instants (ms since the Unix epoch, UTC).
// Mirrors the core's time_civil.h so both sides compute the same days.

export const MS_PER_SECOND = 1000;
export const MS_PER_MINUTE = 60 * MS_PER_SECOND;
export const MS_PER_HOUR = 60 * MS_PER_MINUTE;
export const MS_PER_DAY = 24 * MS_PER_HOUR;
/** The Date range: instants beyond ±MAX_INSTANT have no result. */
export const MAX_INSTANT = 100_000_000 * MS_PER_DAY;

/** The instant as a whole number of ms, or null when it is NaN, infinite or out of range. */
export function validInstant(instant: number): number | null {
  if (typeof instant !== "number" || !Number.isFinite(instant)) return null;
  const ms = Math.trunc(instant);
  return ms >= -MAX_INSTANT && ms <= MAX_INSTANT ? ms + 0 : null;
}

export function floorDiv(a: number, b: number): number {
  return Math.floor(a / b);
}

export function floorMod(a: number, b: number): number {
  return a - Math.floor(a / b) * b;
}

/** Days since 1970-01-01. Requires month 1-12, day 1-31. */
export function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const mp = (month + 9) % 12;
  const doy = Math.floor((153 * mp + 2) / 5) + day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

export interface CivilDate {
  year: number;
  month: number; // 1-12
  day: number;
}

export function civilFromDays(days: number): CivilDate {
  const z = days + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  return { year: era * 400 + yoe + (month <= 2 ? 1 : 0), month, day };
}

export function isLeapYear(year: number): boolean {
  return floorMod(year, 4) === 0 && (floorMod(year, 100) !== 0 || floorMod(year, 400) === 0);
}

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

export function daysInMonth(year: number, month: number): number {
  return month === 2 && isLeapYear(year) ? 29 : (DAYS_IN_MONTH[month - 1] ?? 31);
}

// The core takes 32-bit fields; within this bound every product below is exact
// in a double (each is a multiple of a power of two), so both sides agree.
const FIELD_LIMIT = 2 ** 31;

/**
 * The UTC instant of the given fields. Fields out of their usual range carry
 * over as in Date.UTC (month0 12 is January of the next year), but years 0-99
 * mean themselves. Null when a field is not finite or the result is out of range.
 */
export function utcInstantOfFields(
  year: number,
  month0: number,
  day: number,
  hour: number,
  minute: number,
  second: number,
  millisecond: number,
): number | null {
  const fields = [year, month0, day, hour, minute, second, millisecond].map((v) =>
    typeof v === "number" && Number.isFinite(v) ? Math.trunc(v) : NaN,
  );
  if (fields.some((v) => !(Math.abs(v) <= FIELD_LIMIT))) return null;
  const [y0, m0, d, h, mi, s, ms] = fields as [number, number, number, number, number, number, number];
  const y = y0 + Math.floor(m0 / 12);
  const month = floorMod(m0, 12) + 1;
  if (Math.abs(y) > 400_000) return null;
  const days = daysFromCivil(y, month, 1) + d - 1;
  if (Math.abs(days) > 2 * 100_000_000) return null;
  const total = days * MS_PER_DAY + h * MS_PER_HOUR + mi * MS_PER_MINUTE + s * MS_PER_SECOND + ms;
  return validInstant(total);
}
