// Time-zone names and offsets.
//
// A zone is an IANA name as the platform knows it, matched without regard to
// case ("europe/berlin" works) the way the page's Intl does. The empty name means
// the device's zone. A name the platform does not know also falls back to the
// device's zone and is logged once, as "[time] unknown time zone …", to stderr:
// a stale or foreign setting must never stop the program.
//
// Thread-safe: zone data is cached per thread; the log-once set is locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::shell {

// The platform's resolved zone ("UTC" when it has none). UTC and its aliases
// read as "UTC". Detected once per process.
const std::string& deviceTimeZone();

// `zone` unchanged when it names a known zone, else deviceTimeZone(). An unknown
// non-empty name is logged (once per name).
std::string resolveTimeZone(std::string_view zone);

// True when `zone` names a zone the platform knows (case-insensitively).
bool isKnownTimeZone(std::string_view zone);

// The zone's offset from UTC at `instant`, in milliseconds (standard plus
// daylight saving), after resolving `zone` as above.
// REQUIRES: isValidInstant(instant).
int64_t zoneOffsetMs(int64_t instant, std::string_view zone);

}  // namespace velmora::shell
