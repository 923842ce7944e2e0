/*
 * Words the time elapsed between two instants. relativeTime reduces the difference to one whole
 * count of minutes, hours or days, then lets a per-thread ICU formatter for the locale phrase it.
 * Under a minute the caller's own text is returned and ICU is not used.
 */
#include "app/shell/time_relative.h"

#include <unicode/reldatefmt.h>

#include <algorithm>
#include <map>
#include <memory>

#include "app/shell/time_civil.h"
#include "app/shell/time_zone_icu.h"

namespace velmora::shell {
namespace {

const icu::RelativeDateTimeFormatter* formatterFor(const char* locale) {
  thread_local std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> cache;
  auto it = cache.find(locale);
  if (it == cache.end()) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(locale), nullptr, UDAT_STYLE_LONG,
                                                                      UDISPCTX_CAPITALIZATION_NONE, status);
    // Null is cached as well: a locale that failed once stays failed on this thread, and
    // relativeTime returns empty for it.
    if (U_FAILURE(status)) formatter.reset();
    it = cache.emplace(locale, std::move(formatter)).first;
  }
  return it->second.get();
}

}  // namespace

std::string relativeTime(int64_t instant, int64_t nowMs, std::string_view language, std::string_view justNow) {
  if (!isValidInstant(instant) || !isValidInstant(nowMs)) return {};
  // An instant in the future counts as zero elapsed and so reads as `justNow`.
  const int64_t elapsed = std::max<int64_t>(0, nowMs - instant);
  if (elapsed < kMsPerMinute) return std::string(justNow);

  int64_t count = 0;
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_DAY;
  if (elapsed < kMsPerHour) {
    // Division drops the remainder: 59 min 59 s gives 59 minutes. From here on count is at least
    // 1, because shorter spans have already returned.
    count = elapsed / kMsPerMinute;
    unit = UDAT_REL_UNIT_MINUTE;
  } else if (elapsed < kMsPerDay) {
    count = elapsed / kMsPerHour;
    unit = UDAT_REL_UNIT_HOUR;
  } else {
    // Days are spans of 24 hours, not calendar days, and are the largest unit: 47 hours gives 1,
    // 45 days gives 45.
    count = elapsed / kMsPerDay;
  }

  const icu::RelativeDateTimeFormatter* formatter = formatterFor(time_internal::icuLocaleName(language));
  if (formatter == nullptr) return {};
  icu::UnicodeString out;
  UErrorCode status = U_ZERO_ERROR;
  // The "auto" form: a negative offset reads as the past and may have a word
  // of its own ("yesterday").
  formatter->format(-static_cast<double>(count), unit, out, status);
  if (U_FAILURE(status)) return {};
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace velmora::shell
