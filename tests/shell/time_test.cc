// Runs every case of tests/vectors/time.json, which the page's time tests run
// too, so the two sides cannot drift; then the cases only the core can be handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "app/core/json.h"
#include "app/shell/time_civil.h"
#include "app/shell/time_date_key.h"
#include "app/shell/time_format.h"
#include "app/shell/time_relative.h"
#include "app/shell/time_zone.h"
#include "app/shell/time_zoned.h"

namespace velmora::shell {
namespace {

// The vectors are parsed on first use and kept in a function-local static, so the tests share one
// read-only tree. If the file can't be opened the text stays empty and Json::parse throws, which
// fails the calling test instead of letting it pass with nothing to check.
const Json& vectors() {
  static const Json v = [] {
    std::ifstream in(VELMORA_SOURCE_DIR "/tests/vectors/time.json");
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
  }();
  return v;
}

// An empty section would let a test's loop finish without checking anything, so it counts as a
// failure here. An absent section makes at() throw.
const Json& cases(const char* section) {
  const Json& list = vectors().at(section);
  EXPECT_FALSE(list.empty()) << section;
  return list;
}

// dump() throws on invalid UTF-8 by default; the replace handler keeps a trace printable even when
// a vector carries broken bytes.
std::string traceOf(const Json& c) { return c.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A vector's `expect` against an optional result: null means no result.
template <typename T>
void expectOptional(const std::optional<T>& got, const Json& want) {
  // A fatal ASSERT returns from this helper alone, so the dereference below never touches an empty
  // optional, while the caller's loop still goes on to its next case.
  if (want.is_null()) {
    EXPECT_FALSE(got.has_value());
  } else {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, want.get<T>());
  }
}

// A null expectation becomes nullopt, so one comparison covers both outcomes. Months count from
// zero: March is 2.
std::optional<ZonedParts> partsOf(const Json& j) {
  if (j.is_null()) return std::nullopt;
  return ZonedParts{j.at("year"), j.at("month0"), j.at("day"), j.at("hour"), j.at("minute"), j.at("second")};
}

// Any text other than "long" or "short" falls through to kNarrow, so a misspelt width in the
// vectors shows up as wrong names, not as a parse error.
NameWidth widthOf(const std::string& w) {
  return w == "long" ? NameWidth::kLong : w == "short" ? NameWidth::kShort : NameWidth::kNarrow;
}

TEST(TimeVectors, ResolveTimeZone) {
  for (const Json& c : cases("resolveTimeZone")) {
    SCOPED_TRACE(traceOf(c));
    const std::string zone = c.at("zone");
    // "device" stands for a value that depends on the machine running the test. It is worked out
    // before the capture starts, so whatever deviceTimeZone() might print stays out of the log
    // checked below.
    const std::string want = c.at("expect") == "device" ? deviceTimeZone() : std::string(c.at("expect"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(resolveTimeZone(zone), want);
    EXPECT_EQ(resolveTimeZone(zone), want);  // a second call logs nothing more
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.at("logs").get<bool>()) {
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(log.rfind("[time] unknown time zone ", 0), 0u) << log;
      // Both calls ran inside one capture, so a single newline proves that the first call logged
      // and the second stayed silent. A zone marked `logs` must therefore not have been resolved
      // earlier by the same test run.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "exactly one line: " << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

TEST(TimeVectors, ZonedParts) {
  for (const Json& c : cases("zonedParts")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(zonedParts(c.at("instant").get<int64_t>(), c.at("zone").get<std::string>()), partsOf(c.at("expect")));
  }
}

TEST(TimeVectors, ZoneOffsetMinutes) {
  for (const Json& c : cases("zoneOffsetMinutes")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(zoneOffsetMinutes(c.at("instant"), c.at("zone").get<std::string>()), c.at("expect"));
  }
}

TEST(TimeVectors, ZonedInstantAndEndOfDay) {
  for (const Json& c : cases("zonedInstant")) {
    SCOPED_TRACE(traceOf(c));
    // The array holds year, zero-based month, day, hour, minute, second and millisecond, in the
    // order zonedInstant takes them.
    const Json& f = c.at("fields");
    expectOptional(zonedInstant(f[0], f[1], f[2], f[3], f[4], f[5], f[6], c.at("zone").get<std::string>()),
                   c.at("expect"));
  }
  for (const Json& c : cases("endOfDayInZone")) {
    SCOPED_TRACE(traceOf(c));
    const Json& f = c.at("fields");
    expectOptional(endOfDayInZone(f[0], f[1], f[2], c.at("zone").get<std::string>()), c.at("expect"));
  }
}

TEST(TimeVectors, DateKeysInZone) {
  for (const Json& c : cases("dateKeyInZone")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(dateKeyInZone(c.at("instant"), c.at("zone").get<std::string>()), c.at("expect"));
  }
  for (const Json& c : cases("todayKey")) {
    SCOPED_TRACE(traceOf(c));
    // `now` comes from the vector, so the result does not depend on the day the test runs.
    expectOptional(todayKey(c.at("zone").get<std::string>(), c.at("now")), c.at("expect"));
  }
}

TEST(TimeVectors, TimeOfDayAndReanchoring) {
  for (const Json& c : cases("atTimeOfDay")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(atTimeOfDay(c.at("instant"), c.at("hour"), c.at("minute"), c.at("zone").get<std::string>()),
                   c.at("expect"));
  }
  for (const Json& c : cases("reanchorWallClock")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(reanchorWallClock(c.at("instant"), c.at("from").get<std::string>(), c.at("to").get<std::string>()),
                   c.at("expect"));
  }
  for (const Json& c : cases("reanchorEndOfDay")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(reanchorEndOfDay(c.at("instant"), c.at("from").get<std::string>(), c.at("to").get<std::string>()),
                   c.at("expect"));
  }
  for (const Json& c : cases("endOfDayOf")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(endOfDayOf(c.at("instant"), c.at("zone").get<std::string>()), c.at("expect"));
  }
}

TEST(TimeVectors, WallClockRoundTrip) {
  for (const Json& c : cases("roundTrip")) {
    SCOPED_TRACE(traceOf(c));
    const std::string zone = c.at("zone");
    // Splits an instant into its wall clock and builds an instant from that again. ZonedParts has
    // no milliseconds, so they are added back from the instant; the floored remainder keeps them
    // in 0 to 999 before 1970 too, where -1 gives 999. value() throws if a vector's instant can't
    // be converted.
    auto there = [&](int64_t instant) {
      ZonedParts p = zonedParts(instant, zone).value();
      return zonedInstant(p.year, p.month0, p.day, p.hour, p.minute, p.second,
                          static_cast<int>(floorMod(instant, 1000)), zone)
          .value();
    };
    const int64_t instant = c.at("instant");
    const int64_t back = there(instant);
    EXPECT_EQ(zonedParts(back, zone), zonedParts(instant, zone));
    // When clocks go back, one wall-clock time names two instants and the trip can return just one
    // of them. The result may then differ from the start, but it must read the same and a second
    // trip must not move it again.
    EXPECT_EQ(there(back), back);
    if (c.at("expectSame").get<bool>()) {
      EXPECT_EQ(back, instant);
    } else {
      EXPECT_NE(back, instant);
    }
  }
}

TEST(TimeVectors, DateKeyArithmetic) {
  for (const Json& c : cases("dayDiff")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(dayDiff(c.at("a").get<std::string>(), c.at("b").get<std::string>()), c.at("expect"));
  }
  for (const Json& c : cases("addDaysToKey")) {
    SCOPED_TRACE(traceOf(c));
    expectOptional(addDaysToKey(c.at("key").get<std::string>(), c.at("n")), c.at("expect"));
  }
}

TEST(TimeVectors, Formatters) {
  for (const Json& c : cases("formatDayMonthShort")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(
        formatDayMonthShort(c.at("instant"), c.at("zone").get<std::string>(), c.at("language").get<std::string>()),
        c.at("expect").get<std::string>());
  }
  for (const Json& c : cases("formatDailyTitle")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(formatDailyTitle(c.at("key").get<std::string>(), c.at("language").get<std::string>()),
              c.at("expect").get<std::string>());
  }
  for (const Json& c : cases("formatWeekdayDayMonth")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(
        formatWeekdayDayMonth(c.at("instant"), c.at("zone").get<std::string>(), c.at("language").get<std::string>()),
        c.at("expect").get<std::string>());
  }
  for (const Json& c : cases("monthNames")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(monthNames(c.at("language").get<std::string>(), widthOf(c.at("width"))),
              c.at("expect").get<std::vector<std::string>>());
  }
  for (const Json& c : cases("weekdayNames")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(weekdayNames(c.at("language").get<std::string>(), widthOf(c.at("width"))),
              c.at("expect").get<std::vector<std::string>>());
  }
  for (const Json& c : cases("relativeTime")) {
    SCOPED_TRACE(traceOf(c));
    EXPECT_EQ(relativeTime(c.at("instant"), c.at("now"), c.at("language").get<std::string>(),
                           c.at("justNow").get<std::string>()),
              c.at("expect").get<std::string>());
  }
}

// Values a corrupt row or a bad argument can carry: none may crash or overflow.
TEST(TimeExtremes, HugeInstantsGiveNoResult) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The ends of the type, their neighbours, and the first value past kMaxInstant on either side,
  // so the range check is tested right at its edge as well as far outside it.
  for (int64_t x : {kMax, kMin, kMax - 1, kMin + 1, kMaxInstant + 1, -kMaxInstant - 1}) {
    SCOPED_TRACE(x);
    EXPECT_FALSE(zonedParts(x, "Europe/Berlin"));
    EXPECT_FALSE(zoneOffsetMinutes(x, "Europe/Berlin"));
    EXPECT_FALSE(dateKeyInZone(x, "Europe/Berlin"));
    EXPECT_FALSE(todayKey("Europe/Berlin", x));
    EXPECT_FALSE(atTimeOfDay(x, 9, 0, "Europe/Berlin"));
    EXPECT_FALSE(reanchorWallClock(x, "Europe/Moscow", "America/New_York"));
    EXPECT_FALSE(reanchorEndOfDay(x, "Europe/Moscow", "America/New_York"));
    EXPECT_FALSE(endOfDayOf(x, "Europe/Berlin"));
    // The formatters return plain strings, so "no result" is an empty string here, not an empty
    // optional.
    EXPECT_EQ(formatDayMonthShort(x, "Europe/Berlin", "en"), "");
    EXPECT_EQ(formatWeekdayDayMonth(x, "Europe/Berlin", "ru"), "");
    // now − instant would overflow int64 for these pairs.
    EXPECT_EQ(relativeTime(x, 0, "en", "just now"), "");
    EXPECT_EQ(relativeTime(0, x, "en", "just now"), "");
    // This difference is 2^64 - 1, about twice what int64 can hold, so the arguments have to be
    // checked before they are subtracted.
    EXPECT_EQ(relativeTime(kMin, kMax, "en", "just now"), "");
    // Here x is a number of days, not an instant.
    EXPECT_FALSE(addDaysToKey("2026-03-14", x));
  }
}

TEST(TimeExtremes, ExtremeFieldsGiveNoResult) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  for (int v : {kMax, kMin}) {
    SCOPED_TRACE(v);
    // One field at a time goes to its extreme while the others stay valid, so a failure points at
    // the field that caused it.
    EXPECT_FALSE(zonedInstant(v, 0, 1, 0, 0, 0, 0, "Europe/Berlin"));
    EXPECT_FALSE(zonedInstant(2026, v, 1, 0, 0, 0, 0, "Europe/Berlin"));
    EXPECT_FALSE(zonedInstant(2026, 0, v, 0, 0, 0, 0, "Europe/Berlin"));
    EXPECT_FALSE(endOfDayInZone(v, v, v, "Europe/Berlin"));
    EXPECT_FALSE(formatDateKey(v, 0, 1));
  }
  // Large but representable fields still carry over exactly.
  EXPECT_EQ(zonedInstant(1970, 0, 1, 0, 0, 0, kMax, "UTC"), int64_t{kMax});
  // A negative millisecond count borrows from the date: 2,147,483,648 ms is about 24.9 days, which
  // lands on 7 December 1969.
  EXPECT_EQ(zonedInstant(1970, 0, 1, 0, 0, 0, kMin, "UTC"), int64_t{kMin});
}

TEST(TimeZones, UnknownZoneConvertsInTheDeviceZone) {
  testing::internal::CaptureStderr();
  const int64_t t = 1774785600000;  // 2026-03-29 12:00 UTC
  const std::string& device = deviceTimeZone();
  EXPECT_EQ(zonedParts(t, "No/Such_Zone_A"), zonedParts(t, device));
  EXPECT_EQ(endOfDayInZone(2026, 2, 29, "No/Such_Zone_A"), endOfDayInZone(2026, 2, 29, device));
  // An empty zone also converts in the device zone, but silently: the capture spans this call, and
  // the one line allowed below belongs to the unknown name.
  EXPECT_EQ(endOfDayInZone(2026, 2, 29, ""), endOfDayInZone(2026, 2, 29, device));
  EXPECT_EQ(formatDayMonthShort(t, "No/Such_Zone_A", "en"), formatDayMonthShort(t, device, "en"));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("\"No/Such_Zone_A\""), std::string::npos) << log;
}

TEST(TimeZones, DeviceZoneIsKnownAndUtcHasOneSpelling) {
  EXPECT_TRUE(isKnownTimeZone(deviceTimeZone())) << deviceTimeZone();
  // These two checks hold trivially on a machine set to another zone; they matter on one whose
  // system zone is UTC.
  EXPECT_NE(deviceTimeZone(), "Etc/UTC");
  EXPECT_NE(deviceTimeZone(), "Etc/GMT");
}

// Zone and formatter caches are per thread; two threads converting at once
// must each get their own correct answers.
TEST(TimeZones, ConcurrentUseFromTwoThreads) {
  // The threads gather their outcome in a bool instead of asserting, and each writes only its own.
  // Alternating the language makes every thread switch between two formatters. After a first
  // mismatch the && chain stops calling the converters, so the flag stays false.
  auto work = [](const char* zone, int64_t want, bool* ok) {
    *ok = true;
    for (int i = 0; i < 2000; ++i) {
      *ok = *ok && endOfDayInZone(2026, 2, 14, zone) == want &&
            formatDayMonthShort(want, zone, i % 2 ? "ru" : "en") == (i % 2 ? "14 мар." : "Mar 14");
    }
  };
  bool okMoscow = false;
  bool okNewYork = false;
  std::thread a(work, "Europe/Moscow", 1773521999999, &okMoscow);      // 2026-03-14T20:59:59.999Z
  // Seven hours after Moscow's end of the same day: New York is already on summer time on 14 March
  // 2026, so it is UTC-4 against UTC+3.
  std::thread b(work, "America/New_York", 1773547199999, &okNewYork);  // 2026-03-15T03:59:59.999Z
  // Both joins must come before the flags are read; they are plain bools, and the join is what
  // makes the threads' writes visible here.
  a.join();
  b.join();
  EXPECT_TRUE(okMoscow);
  EXPECT_TRUE(okNewYork);
}

}  // namespace
}  // namespace velmora::shell
