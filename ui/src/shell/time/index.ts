export { MAX_INSTANT, MS_PER_DAY, MS_PER_HOUR, MS_PER_MINUTE, MS_PER_SECOND } from "./civil";
export { addDaysToKey, dateKeyMidnightUtc, dayDiff, formatDateKey, parseDateKey } from "./dateKey";
export type { DateKeyFields } from "./dateKey";
export { formatDailyTitle, formatDayMonthShort, formatWeekdayDayMonth, monthNames, weekdayNames } from "./format";
export type { NameWidth } from "./format";
export { formatDate, formatTime } from "./formatDateTime";
export { relativeTime } from "./relative";
export { deviceTimeZone, isKnownTimeZone, resolveTimeZone } from "./timeZone";
export { userTimeZone } from "./userZone";
export {
  atTimeOfDay,
  dateKeyInZone,
  endOfDayInZone,
  endOfDayOf,
  reanchorEndOfDay,
  reanchorWallClock,
  todayKey,
  zonedInstant,
  zoneOffsetMinutes,
  zonedParts,
} from "./zoned";
export type { ZonedParts } from "./zoned";
