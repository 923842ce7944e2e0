/*
 * Renders instants, date keys and calendar names as localized text through ICU. The public
 * functions choose a skeleton (which fields, how wide) and pass an instant to formatSkeleton,
 * which resolves zone and locale, finds or builds a formatter in a per-thread cache, then evens
 * out the spaces in the result. Daily titles and name lists depend on no user zone, so they format
 * noon UTC on a chosen day. A formatter that cannot be built gives empty text, not an error.
 */
#include "app/shell/time_format.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <tuple>

#include "app/shell/time_civil.h"
#include "app/shell/time_date_key.h"
#include "app/shell/time_zone_icu.h"

namespace velmora::shell {
namespace {

using time_internal::icuLocaleName;
using time_internal::icuTimeZone;

// Builds the formatter the page's Intl.DateTimeFormat builds for the same
// options: best pattern for the skeleton, proleptic Gregorian calendar.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const char* locale, const char* skeleton,
                                                     const icu::TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc(locale);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(loc, status));
  if (U_FAILURE(status)) return nullptr;
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
  if (U_FAILURE(status)) return nullptr;
  // The calendar clones the zone, so a cached formatter does not depend on the reference passed in
  // here.
  auto calendar = std::make_unique<icu::GregorianCalendar>(zone, loc, status);
  if (U_FAILURE(status)) return nullptr;
  // Julian dates before 1582 would disagree with the page; start Gregorian at -(2^53) ms as it does.
  calendar->setGregorianChange(-9007199254740992.0, status);
  // adoptCalendar takes ownership, hence the release(); keeping the unique_ptr armed would free
  // the calendar twice.
  format->adoptCalendar(calendar.release());
  return format;
}

std::string formatSkeleton(int64_t instant, std::string_view zone, std::string_view language, const char* skeleton) {
  if (!isValidInstant(instant)) return {};
  const icu::TimeZone& tz = icuTimeZone(zone);
  icu::UnicodeString zoneId;
  tz.getID(zoneId);
  std::string zoneKey;
  zoneId.toUTF8String(zoneKey);
  const char* locale = icuLocaleName(language);

  thread_local std::map<std::tuple<std::string, std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>>
      cache;
  // Keyed by the resolved ICU id, not the caller's spelling: "europe/berlin" and "Europe/Berlin"
  // share one formatter, and so do the empty name and the device zone's own name.
  auto key = std::make_tuple(std::string(locale), std::string(skeleton), zoneKey);
  auto it = cache.find(key);
  // A failed build is stored as null too, so later calls on this thread with the same key return
  // empty at once instead of trying again.
  if (it == cache.end()) it = cache.emplace(key, makeFormatter(locale, skeleton, tz)).first;
  if (!it->second) return {};
  icu::UnicodeString out;
  it->second->format(static_cast<UDate>(instant), out);
  // CLDR releases differ on (narrow) no-break spaces inside dates ("2026 г.");
  // titles become stored names, so both sides print a plain space.
  out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(static_cast<UChar>(0x20)));
  out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00A0)), icu::UnicodeString(static_cast<UChar>(0x20)));
  std::string text;
  out.toUTF8String(text);
  return text;
}

const char* skeletonFor(NameWidth width, const char* longForm, const char* shortForm, const char* narrowForm) {
  switch (width) {
    case NameWidth::kLong:
      return longForm;
    case NameWidth::kShort:
      return shortForm;
    case NameWidth::kNarrow:
      return narrowForm;
  }
  // Reached only by a value outside the enumerators, which then reads as the long form.
  return longForm;
}

}  // namespace

std::string formatDayMonthShort(int64_t instant, std::string_view zone, std::string_view language) {
  return formatSkeleton(instant, zone, language, "MMMd");
}

std::string formatDailyTitle(std::string_view key, std::string_view language) {
  auto midnight = dateKeyMidnightUtc(key);
  if (!midnight) return std::string(key);
  return formatSkeleton(*midnight + 12 * kMsPerHour, "UTC", language, "yMMMMd");
}

std::string formatWeekdayDayMonth(int64_t instant, std::string_view zone, std::string_view language) {
  return formatSkeleton(instant, zone, language, "EEEEMMMMd");
}

std::vector<std::string> monthNames(std::string_view language, NameWidth width) {
  const char* skeleton = skeletonFor(width, "MMMM", "MMM", "MMMMM");
  std::vector<std::string> names;
  for (int month = 1; month <= 12; ++month) {
    // Noon on the 10th lies well inside the month, so formatting in UTC cannot slip into a
    // neighbour. The year does not show, since the skeletons hold only the month.
    const int64_t noon = daysFromCivil(2026, month, 10) * kMsPerDay + 12 * kMsPerHour;
    names.push_back(formatSkeleton(noon, "UTC", language, skeleton));
  }
  return names;
}

std::vector<std::string> weekdayNames(std::string_view language, NameWidth width) {
  const char* skeleton = skeletonFor(width, "EEEE", "EEE", "EEEEE");
  // 2026-03-16 is a Monday.
  const int64_t mondayNoon = daysFromCivil(2026, 3, 16) * kMsPerDay + 12 * kMsPerHour;
  std::vector<std::string> names;
  // Steps of one day from Monday: i = 6 is 2026-03-22, a Sunday. UTC has no clock changes, so each
  // step lands on noon again.
  for (int i = 0; i < 7; ++i) names.push_back(formatSkeleton(mondayNoon + i * kMsPerDay, "UTC", language, skeleton));
  return names;
}

}  // namespace velmora::shell
