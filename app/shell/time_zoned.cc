/*
 * Converts between instants and wall-clock fields in a zone. zonedParts goes from instant to
 * fields and zonedInstant goes back, using zoneOffsetMinutes to find the offset. The other
 * functions combine these two: they read the fields in one zone, replace or drop some, and build
 * an instant in the same or another zone. An empty result at any step is passed straight on to the
 * caller.
 */
#include "app/shell/time_zoned.h"

#include "app/shell/time_civil.h"
#include "app/shell/time_date_key.h"
#include "app/shell/time_zone.h"

namespace velmora::shell {

std::optional<ZonedParts> zonedParts(int64_t instant, std::string_view zone) {
  if (!isValidInstant(instant)) return std::nullopt;
  // Same fields as formatting with a fixed-locale formatter (the page's way),
  // read straight from the zone's offset and the proleptic Gregorian calendar.
  const int64_t local = instant + zoneOffsetMs(instant, zone);
  // Floor division keeps times before 1970 on the right day: local = -1 gives day -1 and msOfDay
  // 86 399 999, that is 23:59:59 on 1969-12-31.
  const CivilDate date = civilFromDays(floorDiv(local, kMsPerDay));
  const int64_t msOfDay = floorMod(local, kMsPerDay);
  return ZonedParts{static_cast<int>(date.year),
                    date.month - 1,
                    date.day,
                    static_cast<int>(msOfDay / kMsPerHour),
                    static_cast<int>(msOfDay / kMsPerMinute % 60),
                    static_cast<int>(msOfDay / kMsPerSecond % 60)};
}

std::optional<int> zoneOffsetMinutes(int64_t instant, std::string_view zone) {
  auto parts = zonedParts(instant, zone);
  if (!parts) return std::nullopt;
  auto wall = utcInstantOfFields(parts->year, parts->month0, parts->day, parts->hour, parts->minute, parts->second, 0);
  if (!wall) return std::nullopt;
  // The fields carry no milliseconds, so the instant is cut to whole seconds as well; otherwise
  // its fraction would leak into the difference.
  const int64_t diff = *wall - floorDiv(instant, kMsPerSecond) * kMsPerSecond;
  // Math.round: halves go up.
  return static_cast<int>(floorDiv(diff + kMsPerMinute / 2, kMsPerMinute));
}

std::optional<int64_t> zonedInstant(int year, int month0, int day, int hour, int minute, int second, int millisecond,
                                    std::string_view zone) {
  // First reads the fields as if they were UTC, then corrects by the zone's offset. New York,
  // 2026-03-08 03:30, just after the clocks went forward: the guess 03:30 UTC has offset -300, so
  // the candidate is 08:30 UTC, where the offset is -240. They differ, so the result is 03:30 + 4
  // h = 07:30 UTC, which shows as 03:30.
  auto guess = utcInstantOfFields(year, month0, day, hour, minute, second, millisecond);
  if (!guess) return std::nullopt;
  auto offset1 = zoneOffsetMinutes(*guess, zone);
  if (!offset1) return std::nullopt;
  const int64_t candidate = *guess - int64_t{*offset1} * kMsPerMinute;
  auto offset2 = zoneOffsetMinutes(candidate, zone);
  if (!offset2) return std::nullopt;
  // Across a change the second offset is the one in force at the answer.
  const int64_t result = *offset2 == *offset1 ? candidate : *guess - int64_t{*offset2} * kMsPerMinute;
  // A guess within range can still leave it once the offset is applied.
  if (!isValidInstant(result)) return std::nullopt;
  return result;
}

std::optional<int64_t> endOfDayInZone(int year, int month0, int day, std::string_view zone) {
  return zonedInstant(year, month0, day, 23, 59, 59, 999, zone);
}

std::optional<std::string> dateKeyInZone(int64_t instant, std::string_view zone) {
  auto parts = zonedParts(instant, zone);
  if (!parts) return std::nullopt;
  return formatDateKey(parts->year, parts->month0, parts->day);
}

std::optional<std::string> todayKey(std::string_view zone, int64_t nowMs) { return dateKeyInZone(nowMs, zone); }

std::optional<int64_t> atTimeOfDay(int64_t instant, int hour, int minute, std::string_view zone) {
  auto parts = zonedParts(instant, zone);
  if (!parts) return std::nullopt;
  return zonedInstant(parts->year, parts->month0, parts->day, hour, minute, 0, 0, zone);
}

// Keeps what the clock shows, not the moment: 09:00 in Berlin becomes 09:00 in New York, a
// different instant.
std::optional<int64_t> reanchorWallClock(int64_t instant, std::string_view from, std::string_view to) {
  auto parts = zonedParts(instant, from);
  if (!parts) return std::nullopt;
  return zonedInstant(parts->year, parts->month0, parts->day, parts->hour, parts->minute, 0, 0, to);
}

// The day must be read in `from`: the last millisecond of a day there may already belong to
// another date in `to`.
std::optional<int64_t> reanchorEndOfDay(int64_t instant, std::string_view from, std::string_view to) {
  auto parts = zonedParts(instant, from);
  if (!parts) return std::nullopt;
  return endOfDayInZone(parts->year, parts->month0, parts->day, to);
}

std::optional<int64_t> endOfDayOf(int64_t instant, std::string_view zone) {
  return reanchorEndOfDay(instant, zone, zone);
}

}  // namespace velmora::shell
