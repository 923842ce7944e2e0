import { addDaysToKey, dateKeyInZone, endOfDayInZone, parseDateKey } from "../../shell/time";

function endOfKey(key: string | null, zone: string): number | null {
  const fields = key ? parseDateKey(key) : null;
  return fields ? endOfDayInZone(fields.year, fields.month0, fields.day, zone) : null;
}

/**
 * The due-date key cycles today → tomorrow → next week → none → today; any
 * other date counts as none. Each step lands at the end of its day.
 */
export function nextDueDate(current: number | null, now: number, zone: string): number | null {
  const today = dateKeyInZone(now, zone);
  const tomorrow = today && addDaysToKey(today, 1);
  const nextWeek = today && addDaysToKey(today, 7);
  const key = current === null ? null : dateKeyInZone(current, zone);
  if (key !== null && key === today) return endOfKey(tomorrow, zone);
  if (key !== null && key === tomorrow) return endOfKey(nextWeek, zone);
  if (key !== null && key === nextWeek) return null;
  return endOfKey(today, zone);
}
