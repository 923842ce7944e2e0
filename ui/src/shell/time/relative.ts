// "How long ago" texts with CLDR's natural wording ("5 minutes ago",
// "yesterday", "позавчера").

import { MS_PER_DAY, MS_PER_HOUR, MS_PER_MINUTE, validInstant } from "./civil";
import { uiLocale } from "./format";

const formatters = new Map<string, Intl.RelativeTimeFormat>();

/**
 * elapsed = max(0, now − instant): under a minute `justNow` (the catalogue's
 * "time.justNow"), under an hour whole minutes ago, under a day whole hours
 * ago, else whole days ago. "" when either instant is NaN or out of range.
 */
export function relativeTime(instant: number, now: number, language: string, justNow: string): string {
  const at = validInstant(instant);
  const current = validInstant(now);
  if (at === null || current === null) return "";
  const elapsed = Math.max(0, current - at);
  if (elapsed < MS_PER_MINUTE) return justNow;

  const locale = uiLocale(language);
  let formatter = formatters.get(locale);
  if (formatter === undefined) {
    formatter = new Intl.RelativeTimeFormat(locale, { numeric: "auto", style: "long" });
    formatters.set(locale, formatter);
  }
  if (elapsed < MS_PER_HOUR) return formatter.format(-Math.floor(elapsed / MS_PER_MINUTE), "minute");
  if (elapsed < MS_PER_DAY) return formatter.format(-Math.floor(elapsed / MS_PER_HOUR), "hour");
  return formatter.format(-Math.floor(elapsed / MS_PER_DAY), "day");
}
