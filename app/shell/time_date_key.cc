/*
 * Checks and formats date keys and does day arithmetic by way of midnight UTC. A key becomes
 * fields, then a count of days, and addDaysToKey goes back through formatDateKey; a bad key yields
 * an empty result at each step.
 */
#include "app/shell/time_date_key.h"

#include <cstdio>

#include "app/shell/time_civil.h"

namespace velmora::shell {
namespace {

std::optional<int> digits(std::string_view s) {
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Cannot overflow here, as parseDateKey passes at most four characters.
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<DateKeyFields> parseDateKey(std::string_view key) {
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
  auto year = digits(key.substr(0, 4));
  auto month = digits(key.substr(5, 2));
  auto day = digits(key.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  // The month test must come first, because daysInMonth indexes its table with month - 1.
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
  return DateKeyFields{*year, *month - 1, *day};
}

std::optional<std::string> formatDateKey(int64_t year, int month0, int day) {
  if (year < 0 || year > 9999 || month0 < 0 || month0 > 11 || day < 1 || day > daysInMonth(year, month0 + 1)) {
    return std::nullopt;
  }
  char buf[32];  // roomy enough for any int, which keeps the compiler's truncation check quiet
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(year), month0 + 1, day);
  return std::string(buf);
}

std::optional<int64_t> dateKeyMidnightUtc(std::string_view key) {
  auto fields = parseDateKey(key);
  if (!fields) return std::nullopt;
  return daysFromCivil(fields->year, fields->month0 + 1, fields->day) * kMsPerDay;
}

std::optional<int64_t> dayDiff(std::string_view a, std::string_view b) {
  auto ma = dateKeyMidnightUtc(a);
  auto mb = dateKeyMidnightUtc(b);
  if (!ma || !mb) return std::nullopt;
  // Both midnights are whole multiples of a day, so the division is exact, also for negative
  // differences.
  return (*ma - *mb) / kMsPerDay;
}

std::optional<std::string> addDaysToKey(std::string_view key, int64_t n) {
  auto midnight = dateKeyMidnightUtc(key);
  // Keys span 10 000 years; a larger step can only leave them.
  if (!midnight || n > 4'000'000 || n < -4'000'000) return std::nullopt;
  // Leap days come out of the day count: "2024-02-28" plus 2 is "2024-03-01". A step past
  // "9999-12-31" comes back empty from formatDateKey.
  const CivilDate date = civilFromDays(*midnight / kMsPerDay + n);
  return formatDateKey(date.year, date.month - 1, date.day);
}

}  // namespace velmora::shell
