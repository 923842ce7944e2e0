/*
 * Converts between the due-date text of the tools and instants in milliseconds. On the way in,
 * text shaped like a date key becomes the end of that day in the given zone, and other text goes
 * to the ISO parser, which reads the fields, then the offset, and only then computes the instant.
 * On the way out, whether the task has a time decides between the full UTC text and the date key.
 */
#include "app/ai/due_date.h"

#include <cstdio>

#include "app/shell/time_civil.h"
#include "app/shell/time_date_key.h"
#include "app/shell/time_zone.h"
#include "app/shell/time_zoned.h"
#include "app/records/project.h"

namespace velmora::ai {

namespace {

// Reads exactly `n` ASCII digits at `pos`.
std::optional<int> digits(std::string_view s, size_t pos, size_t n) {
  // Text that is too short gives nothing, so a group that was read also proves that the characters
  // before it exist. The callers index separators on the strength of this.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool isDateKeyShape(std::string_view s) {
  // Checks the shape only: 2026-99-99 passes, and the calendar arithmetic deals with the numbers
  // later.
  return s.size() == 10 && digits(s, 0, 4) && s[4] == '-' && digits(s, 5, 2) && s[7] == '-' && digits(s, 8, 2);
}

// A string appears without JSON quotes, any other value as compact JSON. With `replace`, dump()
// substitutes invalid UTF-8 instead of throwing while the error message is being built.
std::string argumentText(const Json& argument) {
  return argument.is_string() ? argument.get<std::string>()
                              : argument.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<int64_t> parseIsoDateTime(std::string_view s) {
  auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  // The day read at position 8 proves ten characters, so the separators may be indexed only after
  // the three null checks; keep that order.
  if (!year || !month || !day || s[4] != '-' || s[7] != '-') return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > shell::daysInMonth(*year, *month)) return std::nullopt;
  // Sixteen is the length of YYYY-MM-DDThh:mm, so a bare date ends here.
  if (s.size() < 16 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) return std::nullopt;
  auto hour = digits(s, 11, 2), minute = digits(s, 14, 2);
  if (!hour || !minute || s[13] != ':') return std::nullopt;
  size_t pos = 16;
  int second = 0, millisecond = 0;
  if (pos < s.size() && s[pos] == ':') {
    auto sec = digits(s, pos + 1, 2);
    if (!sec) return std::nullopt;
    second = *sec;
    pos += 3;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
      size_t start = ++pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Later digits are consumed but not counted: .1239 gives 123 milliseconds.
        if (pos - start < 3) millisecond = millisecond * 10 + (s[pos] - '0');
        ++pos;
      }
      // A point or comma with no digit after it is refused.
      if (pos == start) return std::nullopt;
      // Pads a short fraction to milliseconds: .5 is read as 5 and becomes 500 after two rounds.
      for (size_t n = pos - start; n < 3; ++n) millisecond *= 10;
    }
  }
  const bool endOfDay = *hour == 24 && *minute == 0 && second == 0 && millisecond == 0;
  if ((*hour > 23 && !endOfDay) || *minute > 59 || second > 59) return std::nullopt;

  // Stays empty when the text names no offset, which must remain distinct from an offset of 0: the
  // two take different paths below.
  std::optional<int64_t> offsetMinutes;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    offsetMinutes = 0;
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int sign = s[pos] == '-' ? -1 : 1;
    auto oh = digits(s, pos + 1, 2);
    if (!oh) return std::nullopt;
    pos += 3;
    int om = 0;
    if (pos < s.size()) {
      // The colon is optional: +05:30 and +0530 both give 330 minutes, while +05 alone skips this
      // block and keeps 0 minutes.
      size_t at = s[pos] == ':' ? pos + 1 : pos;
      auto m = digits(s, at, 2);
      if (!m) return std::nullopt;
      om = *m;
      pos = at + 2;
    }
    if (*oh > 23 || om > 59) return std::nullopt;
    // The sign covers the whole sum, so -05:30 is -330 and not -300 + 30.
    offsetMinutes = sign * (*oh * 60 + om);
  }
  // Anything left over, even a trailing space, makes the text invalid.
  if (pos != s.size()) return std::nullopt;

  if (!offsetMinutes) {
    // The month is passed counted from zero, here and in the other calls that take fields.
    return shell::zonedInstant(*year, *month - 1, *day, *hour, *minute, second, millisecond, "");
  }
  auto utc = shell::utcInstantOfFields(*year, *month - 1, *day, *hour, *minute, second, millisecond);
  if (!utc) return std::nullopt;
  // Local time minus offset is UTC: 10:00+02:00 takes away 120 minutes and gives 08:00Z.
  const int64_t instant = *utc - *offsetMinutes * shell::kMsPerMinute;
  // Taking away the offset can move an instant past the end of the valid range, so the check
  // belongs after it.
  if (!shell::isValidInstant(instant)) return std::nullopt;
  return instant;
}

Result<DueDateValue> parseDueDateArgument(const Json& argument, std::string_view zone) {
  if (argument.is_null()) return DueDateValue{};
  const auto invalid = [&] { return Result<DueDateValue>::Error("invalid dueDate: " + argumentText(argument)); };
  if (!argument.is_string()) return invalid();
  const std::string text = store::trimText(argument.get<std::string>());
  if (isDateKeyShape(text)) {
    // The dereferences hold because isDateKeyShape has already read the same three groups.
    auto end = shell::endOfDayInZone(*digits(text, 0, 4), *digits(text, 5, 2) - 1, *digits(text, 8, 2),
                                     shell::resolveTimeZone(zone));
    if (!end) return invalid();
    return DueDateValue{*end, false};
  }
  auto instant = parseIsoDateTime(text);
  if (!instant) return invalid();
  return DueDateValue{*instant, true};
}

std::string isoUtc(int64_t instant) {
  // Rounding down keeps msOfDay from going negative before 1970: instant -1 is day -1 with
  // 86399999 ms left, written as 1969-12-31T23:59:59.999Z.
  const int64_t days = shell::floorDiv(instant, shell::kMsPerDay);
  const int64_t msOfDay = instant - days * shell::kMsPerDay;
  const shell::CivilDate date = shell::civilFromDays(days);
  char year[16];
  if (date.year >= 0 && date.year <= 9999) {
    std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(date.year));
  } else {
    // The sign is written apart from the number, so the six digits are padded alone: 10000 becomes
    // +010000 and -5 becomes -000005.
    std::snprintf(year, sizeof year, "%c%06lld", date.year < 0 ? '-' : '+',
                  static_cast<long long>(date.year < 0 ? -date.year : date.year));
  }
  char out[80];
  std::snprintf(out, sizeof out, "%s-%02d-%02dT%02lld:%02lld:%02lld.%03lldZ", year, date.month, date.day,
                static_cast<long long>(msOfDay / shell::kMsPerHour),
                static_cast<long long>(msOfDay / shell::kMsPerMinute % 60),
                static_cast<long long>(msOfDay / shell::kMsPerSecond % 60), static_cast<long long>(msOfDay % 1000));
  return out;
}

Json dueDateOut(const store::Task& task, std::string_view zone) {
  if (!task.dueDate) return nullptr;
  if (task.hasDueTime()) return isoUtc(*task.dueDate);
  // A date key cannot spell a year outside 0000-9999; such a stored instant
  // is shown as the instant itself rather than lost.
  auto key = shell::dateKeyInZone(*task.dueDate, shell::resolveTimeZone(zone));
  return key ? Json(*key) : Json(isoUtc(*task.dueDate));
}

}  // namespace velmora::ai
