import { daysInMonth, weekdayOfFirst } from "./calendarMath";

/** The month's cells, Monday first: empty cells (null) before the 1st and after the last day up to a full week. */
export function calendarCells(year: number, month0: number): (number | null)[] {
  const cells: (number | null)[] = Array.from({ length: weekdayOfFirst(year, month0) }, () => null);
  for (let day = 1; day <= daysInMonth(year, month0); day++) cells.push(day);
  while (cells.length % 7 !== 0) cells.push(null);
  return cells;
}
