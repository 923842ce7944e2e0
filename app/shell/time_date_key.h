// Date keys: calendar days that stand alone, spelled YYYY-MM-DD (zero-padded,
// years 0000-9999). Day arithmetic on keys is done at midnight UTC, so no
// zone's daylight-saving change can shift it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::shell {

struct DateKeyFields {
  int year = 1970;
  int month0 = 0;  // 0-11
  int day = 1;     // 1-31
  bool operator==(const DateKeyFields&) const = default;
};

// The fields of a well-formed key of an existing day ("2026-02-30" is not one).
std::optional<DateKeyFields> parseDateKey(std::string_view key);

// The key of a day; empty when the year is outside 0-9999 or the day does not exist.
std::optional<std::string> formatDateKey(int64_t year, int month0, int day);

// Midnight UTC of the key's day.
std::optional<int64_t> dateKeyMidnightUtc(std::string_view key);

// (midnight UTC of a − midnight UTC of b) / 86 400 000: whole days from b to a.
std::optional<int64_t> dayDiff(std::string_view a, std::string_view b);

// The key `n` days after `key` (before it for negative n).
std::optional<std::string> addDaysToKey(std::string_view key, int64_t n);

}  // namespace velmora::shell
