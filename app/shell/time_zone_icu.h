// Internal to the time module: the ICU zone behind a zone name.
#pragma once

#include <unicode/timezone.h>

#include <string_view>

namespace velmora::shell::time_internal {

// The zone `zone` resolves to (see resolveTimeZone), cached per thread. The
// reference stays valid for the life of the calling thread.
const icu::TimeZone& icuTimeZone(std::string_view zone);

// The ICU locale for a UI language: "ru" for Russian, English otherwise.
const char* icuLocaleName(std::string_view language);

}  // namespace velmora::shell::time_internal
