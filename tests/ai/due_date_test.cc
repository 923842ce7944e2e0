// Due dates in and out. The device's zone is pinned to Asia/Tokyo for this
// executable so that it differs from the settings zones used below: a
// date-time without offset must follow the device, a date key the settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/ai/due_date.h"
#include "app/shell/time_zone.h"

namespace velmora::ai {
namespace {

// Runs before main, so before the device zone is first detected.
const bool kDeviceZonePinned = [] { return ::setenv("TZ", "Asia/Tokyo", 1) == 0; }();

// In milliseconds, like the instants in these tests.
constexpr int64_t kHour = 3'600'000;

// 2026-03-14T00:00:00Z
constexpr int64_t kMarch14 = 1773446400000;

// One call of parseDueDateArgument and what it must give. A case with an error expects exactly
// that message, and its other expectations are not looked at.
struct InCase {
  const char* label;
  Json argument;
  const char* zone;
  std::optional<int64_t> dueDate;  // expected instant; unused when `error`
  bool dueHasTime;
  const char* error;  // expected message, or nullptr
};

TEST(DueDateTest, ArgumentsAreParsedAsDateKeysInTheSettingsZoneOrAsInstants) {
  ASSERT_TRUE(kDeviceZonePinned);
  // Fails early if the pin came too late, since the cases without a zone or offset count on a
  // device nine hours ahead of UTC.
  ASSERT_EQ(shell::deviceTimeZone(), "Asia/Tokyo");
  // A date key stands for the last millisecond of that day in the zone. Moscow is three hours
  // ahead, so the day ends at 20:59:59.999 UTC, which is 1773521999999.
  const int64_t endOfMarch14Moscow = kMarch14 + 24 * kHour - 1 - 3 * kHour;
  // Date keys roll over and date-times do not: 2026-02-30 becomes 2 March, ending 11 days and a
  // millisecond before kMarch14, yet the same day with a time is refused. 2026-13-01 gives the end
  // of 1 January 2027, and day 00 of March the end of 28 February. 09:30 without an offset is read
  // in Tokyo, hence 00:30 UTC.
  const InCase cases[] = {
      {"date key, Moscow", "2026-03-14", "Europe/Moscow", endOfMarch14Moscow, false, nullptr},
      {"date key with spaces around", "  2026-03-14\n", "Europe/Moscow", endOfMarch14Moscow, false, nullptr},
      {"date key, UTC", "2026-03-14", "UTC", kMarch14 + 24 * kHour - 1, false, nullptr},
      {"date key, empty zone is the device's", "2026-03-14", "", kMarch14 + 24 * kHour - 1 - 9 * kHour, false,
       nullptr},
      {"day past the month rolls over", "2026-02-30", "UTC", kMarch14 - 11 * 24 * kHour - 1, false, nullptr},
      {"month 13 is January next year", "2026-13-01", "UTC", 1798847999999, false, nullptr},
      {"day 00 is the last of the month before", "2026-03-00", "UTC", 1772323199999, false, nullptr},
      {"UTC instant", "2026-03-14T09:30:00Z", "Europe/Moscow", kMarch14 + 9 * kHour + 1800000, true, nullptr},
      {"offset with colon", "2026-03-14T12:30:00+03:00", "UTC", kMarch14 + 9 * kHour + 1800000, true, nullptr},
      {"offset without colon", "2026-03-14T04:30-0500", "UTC", kMarch14 + 9 * kHour + 1800000, true, nullptr},
      {"fraction of a second", "2026-03-14T09:30:00.5Z", "UTC", kMarch14 + 9 * kHour + 1800500, true, nullptr},
      {"long fraction is cut", "2026-03-14T09:30:00.123456Z", "UTC", kMarch14 + 9 * kHour + 1800123, true,
       nullptr},
      {"no offset: device zone, not settings zone", "2026-03-14T09:30", "Europe/Moscow",
       kMarch14 + 1800000, true, nullptr},
      {"lower-case separators", "2026-03-14t09:30:00z", "UTC", kMarch14 + 9 * kHour + 1800000, true, nullptr},
      {"24:00 is the next midnight", "2026-03-14T24:00:00Z", "UTC", kMarch14 + 24 * kHour, true, nullptr},
      {"null clears", nullptr, "UTC", std::nullopt, false, nullptr},
      {"a word", "tomorrow", "UTC", {}, false, "invalid dueDate: tomorrow"},
      {"message keeps the text as given", "  tomorrow ", "UTC", {}, false, "invalid dueDate:   tomorrow "},
      {"empty", "", "UTC", {}, false, "invalid dueDate: "},
      {"single-digit month", "2026-3-14", "UTC", {}, false, "invalid dueDate: 2026-3-14"},
      {"date-time of a day that does not exist", "2026-02-30T10:00:00Z", "UTC", {}, false,
       "invalid dueDate: 2026-02-30T10:00:00Z"},
      {"hour 25", "2026-03-14T25:00Z", "UTC", {}, false, "invalid dueDate: 2026-03-14T25:00Z"},
      {"offset out of range", "2026-03-14T09:30+24:00", "UTC", {}, false, "invalid dueDate: 2026-03-14T09:30+24:00"},
      {"trailing junk", "2026-03-14T09:30:00Zx", "UTC", {}, false, "invalid dueDate: 2026-03-14T09:30:00Zx"},
      {"a number", 20260314, "UTC", {}, false, "invalid dueDate: 20260314"},
  };
  for (const InCase& c : cases) {
    SCOPED_TRACE(c.label);
    Result<DueDateValue> r = parseDueDateArgument(c.argument, c.zone);
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.message(), c.error);
      // An error leaves no value to read, so the checks below are skipped.
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.value().dueDate, c.dueDate);
    EXPECT_EQ(r.value().dueHasTime, c.dueHasTime);
  }
}

TEST(DueDateTest, DueDatesReadBackAsDateKeysInTheSettingsZoneOrAsUtcInstants) {
  struct OutCase {
    const char* label;
    std::optional<int64_t> dueDate;
    store::TriState<bool> dueHasTime;
    const char* zone;
    Json expected;
  };
  // Only a dueHasTime of true gives an instant, in UTC whatever the zone; absent, null and false
  // give the date in the zone. 22:00 UTC on the 14th is 01:00 on the 15th in Moscow, while the end
  // of the Moscow day, 20:59:59.999 UTC, is still the 14th in UTC.
  const OutCase cases[] = {
      {"no due date", std::nullopt, store::TriState<bool>(), "UTC", nullptr},
      {"date-only in Moscow", kMarch14 + 24 * kHour - 1 - 3 * kHour, false, "Europe/Moscow", "2026-03-14"},
      {"same instant read in UTC", kMarch14 + 24 * kHour - 1 - 3 * kHour, false, "UTC", "2026-03-14"},
      {"late UTC evening is the next day in Moscow", kMarch14 + 22 * kHour, store::TriState<bool>(),
       "Europe/Moscow", "2026-03-15"},
      {"null dueHasTime reads as date-only", kMarch14, nullptr, "UTC", "2026-03-14"},
      {"with time", kMarch14 + 9 * kHour + 1800000, true, "Europe/Moscow", "2026-03-14T09:30:00.000Z"},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new task per case keeps one case's fields out of the next.
    store::Task task;
    task.dueDate = c.dueDate;
    task.dueHasTime = c.dueHasTime;
    EXPECT_EQ(dueDateOut(task, c.zone), c.expected);
  }
}

TEST(DueDateTest, IsoTextsMatchJavaScriptsForm) {
  // Milliseconds take three digits even when zero, and years outside 0 to 9999 get a sign and six
  // digits. The case -1 needs rounding down: plain integer division would put it in second 0 of
  // 1970 instead of the last second of 1969.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {kMarch14 + 9 * kHour + 1800007, "2026-03-14T09:30:00.007Z"},
      {253402300800000, "+010000-01-01T00:00:00.000Z"},
      {-62198755200000, "-000001-01-01T00:00:00.000Z"},
  };
  for (const auto& [instant, text] : cases) EXPECT_EQ(isoUtc(instant), text) << instant;
}

}  // namespace
}  // namespace velmora::ai
