import { userTimeZone } from "./userZone";
import { zonedParts } from "./zoned";

const two = (n: number) => String(n).padStart(2, "0");

/** 14.03.2026 in every language; "" for a bad instant. */
export function formatDate(instant: number, zone: string = userTimeZone()): string {
  const p = zonedParts(instant, zone);
  return p ? `${two(p.day)}.${two(p.month0 + 1)}.${String(p.year).padStart(4, "0")}` : "";
}

/** 09:05 on the 24-hour clock; "" for a bad instant. */
export function formatTime(instant: number, zone: string = userTimeZone()): string {
  const p = zonedParts(instant, zone);
  return p ? `${two(p.hour)}:${two(p.minute)}` : "";
}
