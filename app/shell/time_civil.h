// Proleptic Gregorian calendar arithmetic on instants (int64 milliseconds since
// the Unix epoch, UTC). Pure, header-only, no locale or zone data.
//
// The valid instant range is the page's: |instant| <= kMaxInstant (about
// ±275 760 years). Every function of the time module treats values outside it
// as "no such instant" rather than overflowing, so stored garbage cannot crash
// a caller.
#pragma once

#include <cstdint>
#include <optional>

namespace velmora::shell {

inline constexpr int64_t kMsPerSecond = 1000;
inline constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
inline constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
inline constexpr int64_t kMsPerDay = 24 * kMsPerHour;
inline constexpr int64_t kMaxInstant = 100'000'000 * kMsPerDay;  // 8.64e15

constexpr bool isValidInstant(int64_t instant) { return instant >= -kMaxInstant && instant <= kMaxInstant; }

constexpr int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a civil date. REQUIRES: 1 <= month <= 12, 1 <= day <= 31.
constexpr int64_t daysFromCivil(int64_t year, int month, int day) {
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  int64_t year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

constexpr CivilDate civilFromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{era * 400 + yoe + (month <= 2 ? 1 : 0), month, day};
}

constexpr bool isLeapYear(int64_t year) {
  return floorMod(year, 4) == 0 && (floorMod(year, 100) != 0 || floorMod(year, 400) == 0);
}

constexpr int daysInMonth(int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The UTC instant of the given fields. Like the page's Date.UTC, fields out of
// their usual range carry over (month0 12 is January of the next year, day 0 the
// last day of the previous month) — except that years 0-99 mean themselves.
// Empty when the result falls outside the valid range.
constexpr std::optional<int64_t> utcInstantOfFields(int64_t year, int64_t month0, int64_t day, int64_t hour,
                                                    int64_t minute, int64_t second, int64_t millisecond) {
  // The page applies the same bound, within which its double arithmetic is exact.
  constexpr int64_t kFieldLimit = int64_t{1} << 31;
  for (int64_t v : {year, month0, day, hour, minute, second, millisecond}) {
    if (v > kFieldLimit || v < -kFieldLimit) return std::nullopt;
  }
  const int64_t y = year + floorDiv(month0, 12);
  const int month = static_cast<int>(floorMod(month0, 12)) + 1;
  if (y > 400'000 || y < -400'000) return std::nullopt;
  const int64_t days = daysFromCivil(y, month, 1) + day - 1;
  if (days > 2 * 100'000'000 || days < -2 * 100'000'000) return std::nullopt;
  const int64_t ms = days * kMsPerDay + hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond + millisecond;
  if (!isValidInstant(ms)) return std::nullopt;
  return ms;
}

}  // namespace velmora::shell
