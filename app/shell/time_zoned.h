// Conversions between instants, wall-clock fields in a zone and date keys.
//
// Instants are int64 milliseconds since the Unix epoch (UTC); month0 counts
// months from 0. Zones are resolved as in time_zone.h (empty = device zone).
// Every function is pure apart from the zone data: "now" is passed in.
// An instant outside ±kMaxInstant, or fields whose instant would be, gives an
// empty result instead of a value.
//
// Daylight saving: zonedInstant of a wall-clock time that does not exist (a
// spring-forward gap) gives a nearby valid instant, and of one that exists twice
// (a fall-back overlap) one of the two; the rule is fixed so that converting an
// instant to fields and back always gives the same instant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::shell {

struct ZonedParts {
  int year = 1970;
  int month0 = 0;  // 0-11
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;
  int second = 0;
  bool operator==(const ZonedParts&) const = default;
};

// The wall clock of `instant` in `zone`.
std::optional<ZonedParts> zonedParts(int64_t instant, std::string_view zone);

// (UTC value of the wall-clock fields with seconds − the instant cut to whole
// seconds) / 60 000, rounded half up.
std::optional<int> zoneOffsetMinutes(int64_t instant, std::string_view zone);

// The instant whose wall clock in `zone` shows these fields. Fields out of range
// carry over as in a UTC date (month0 12 is January of the next year).
std::optional<int64_t> zonedInstant(int year, int month0, int day, int hour, int minute, int second, int millisecond,
                                    std::string_view zone);

// 23:59:59.999 of the day in `zone`: how a date-only due date is stored.
std::optional<int64_t> endOfDayInZone(int year, int month0, int day, std::string_view zone);

// YYYY-MM-DD of the instant's day in `zone`; empty also when the year is
// outside 0-9999, which a date key cannot spell.
std::optional<std::string> dateKeyInZone(int64_t instant, std::string_view zone);

// dateKeyInZone(nowMs, zone).
std::optional<std::string> todayKey(std::string_view zone, int64_t nowMs);

// hour:minute:00.000 on the instant's calendar day in `zone`.
std::optional<int64_t> atTimeOfDay(int64_t instant, int hour, int minute, std::string_view zone);

// The instant in `to` whose wall clock shows the year, month, day, hour and
// minute that `instant` shows in `from` (seconds dropped).
std::optional<int64_t> reanchorWallClock(int64_t instant, std::string_view from, std::string_view to);

// endOfDayInZone in `to` of the instant's calendar day in `from`.
std::optional<int64_t> reanchorEndOfDay(int64_t instant, std::string_view from, std::string_view to);

// reanchorEndOfDay(instant, zone, zone): the last millisecond of its day.
std::optional<int64_t> endOfDayOf(int64_t instant, std::string_view zone);

}  // namespace velmora::shell
