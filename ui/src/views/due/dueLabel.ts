// The due label shared by every task list. It counts down to the stored
// instant and ignores `dueHasTime`: a date-only due date is the last
// millisecond of its day, so it counts down to that.

import { getLanguage, t } from "../../shell/i18n";
import { formatDayMonthShort, MS_PER_DAY, MS_PER_HOUR, MS_PER_MINUTE, userTimeZone } from "../../shell/time";
import { OVERDUE_COLOR_STYLE } from "../colors/taskColors";

export interface DueLabel {
  text: string;
  color: string;
  /** Drawn bold where views say so. */
  urgent: boolean;
}

const MUTED = "var(--text-muted)";
const SECONDARY = "var(--text-secondary)";

export function dueLabel(due: number, isDone: boolean, now: number = Date.now(), zone?: string): DueLabel {
  if (isDone) {
    return { text: formatDayMonthShort(due, zone ?? userTimeZone(), getLanguage()), color: MUTED, urgent: false };
  }
  const d = due - now;
  const a = Math.abs(d);
  const minutes = Math.floor(a / MS_PER_MINUTE);
  const hours = Math.floor(a / MS_PER_HOUR);
  const days = Math.floor(a / MS_PER_DAY);
  if (d < 0) {
    const overdue = (text: string): DueLabel => ({ text, color: OVERDUE_COLOR_STYLE, urgent: true });
    if (hours < 12) return overdue(t("due.overdueHoursMins", { h: hours, m: minutes - 60 * hours }));
    if (hours < 48) return overdue(t("due.overdueHours", { h: hours }));
    if (days < 365) return overdue(t("due.overdueDays", { d: days }));
    return overdue(t("due.overdueOverYear"));
  }
  // Within the next day counts as urgent as overdue.
  if (hours < 24) return { text: t("due.inHoursMins", { h: hours, m: minutes - 60 * hours }), color: OVERDUE_COLOR_STYLE, urgent: true };
  const later = (text: string): DueLabel => ({ text, color: SECONDARY, urgent: false });
  if (days < 7) return later(t("due.inDaysHours", { d: days, h: hours - 24 * days }));
  if (days < 365) return later(t("due.inDays", { d: days }));
  return later(t("due.inOverYear"));
}
