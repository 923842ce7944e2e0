// The due-date changes the properties popover makes, as task patches.

import { atTimeOfDay, endOfDayOf, zonedParts } from "../../shell/time";
import type { MirrorTask, TaskPatch } from "../../store";

const DEFAULT_HOUR = 9;

/** Hour and minute the time button shows: the due date's, else 09:00. */
export function dueClock(task: Pick<MirrorTask, "dueDate">, zone: string): { hour: number; minute: number } {
  const parts = task.dueDate === null ? null : zonedParts(task.dueDate, zone);
  return parts ? { hour: parts.hour, minute: parts.minute } : { hour: DEFAULT_HOUR, minute: 0 };
}

/** A day picked (its end instant) or cleared. */
export function pickDay(task: Pick<MirrorTask, "dueDate" | "dueHasTime">, dayEnd: number | null, zone: string): TaskPatch {
  if (dayEnd === null) return { dueDate: null };
  if (!task.dueHasTime) return { dueDate: dayEnd };
  const { hour, minute } = dueClock(task, zone);
  return { dueDate: atTimeOfDay(dayEnd, hour, minute, zone) };
}

export function pickTime(task: Pick<MirrorTask, "dueDate">, hour: number, minute: number, zone: string): TaskPatch | null {
  if (task.dueDate === null) return null;
  return { dueDate: atTimeOfDay(task.dueDate, hour, minute, zone) };
}

/** Exact time switched: the due day keeps its date and moves to 09:00 or to its end. */
export function switchExactTime(task: Pick<MirrorTask, "dueDate">, on: boolean, zone: string): TaskPatch {
  if (task.dueDate === null) return { dueHasTime: on };
  const dueDate = on ? atTimeOfDay(task.dueDate, DEFAULT_HOUR, 0, zone) : endOfDayOf(task.dueDate, zone);
  return { dueHasTime: on, dueDate };
}
