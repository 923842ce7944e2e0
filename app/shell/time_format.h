// Dates, month and weekday names in the UI language ("en" or "ru"; any other
// code reads as "en"), from the platform's CLDR data through ICU, with the same
// patterns the page's Intl.DateTimeFormat picks, so core and page print the same
// text. Instants are int64 ms since the epoch; zones resolve as in time_zone.h.
// Thread-safe: formatters are cached per thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

enum class NameWidth { kLong, kShort, kNarrow };

// Day number and abbreviated month in `zone` ("Mar 14", "14 мар."); empty for an
// instant out of range.
std::string formatDayMonthShort(int64_t instant, std::string_view zone, std::string_view language);

// Day, full month name and year of a date key, taken at 12:00 UTC so that no
// zone shifts the day ("March 14, 2026", "14 марта 2026 г."): the title of a
// daily note. A malformed key comes back unchanged.
std::string formatDailyTitle(std::string_view key, std::string_view language);

// Long weekday, long month and day number in `zone` ("Saturday, March 14",
// "суббота, 14 марта"); empty for an instant out of range.
std::string formatWeekdayDayMonth(int64_t instant, std::string_view zone, std::string_view language);

// The twelve month names, January first, in their stand-alone form ("март").
std::vector<std::string> monthNames(std::string_view language, NameWidth width);

// The seven weekday names, Monday first, in their stand-alone form.
std::vector<std::string> weekdayNames(std::string_view language, NameWidth width);

}  // namespace velmora::shell
