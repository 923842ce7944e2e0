// Due dates as the tools take and give them.
//
// In (`dueDate` of create_task and update_task):
//   null                   -> cleared (no due date, dueHasTime false);
//   "YYYY-MM-DD" (trimmed) -> 23:59:59.999 of that day in the settings zone,
//                             dueHasTime false; the digits are not range-checked
//                             and roll over as calendar arithmetic does
//                             (2026-02-30 is the end of 2 March 2026);
//   an ISO-8601 date-time  -> that instant, dueHasTime true; without "Z" or an
//                             offset it is read in the device's zone, not the
//                             settings zone;
//   anything else          -> the error "invalid dueDate: " + the argument as given.
//
// Out (`dueDate` of a task summary): null without a due date; the instant as
// an ISO-8601 UTC text with milliseconds (2026-03-14T09:30:00.000Z) when the
// task has a time; otherwise the date key of its day in the settings zone.
//
// Pure apart from the zone data; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/records/task.h"

namespace velmora::ai {

struct DueDateValue {
  std::optional<int64_t> dueDate;  // nullopt: cleared
  bool dueHasTime = false;
};

// `zone` is the settings zone (empty: the device's).
Result<DueDateValue> parseDueDateArgument(const Json& argument, std::string_view zone);

// An ISO-8601 date-time: YYYY-MM-DD, "T" (or "t" or a space), hh:mm with
// optional :ss and a fraction of a second (extra digits are cut), then
// optionally "Z" or an offset ±hh, ±hhmm or ±hh:mm. Fields must be in range;
// 24:00 (with zero seconds) is the next midnight. Nothing when the text is
// not such a date-time.
std::optional<int64_t> parseIsoDateTime(std::string_view text);

// The instant as JavaScript's toISOString writes it: YYYY-MM-DDThh:mm:ss.sssZ,
// with a signed six-digit year outside 0000-9999.
std::string isoUtc(int64_t instant);

Json dueDateOut(const store::Task& task, std::string_view zone);

}  // namespace velmora::ai
