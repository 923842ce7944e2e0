// "How long ago" texts in the UI language ("en" or "ru"; any other code reads
// as "en"), with CLDR's natural wording through ICU ("5 minutes ago",
// "yesterday", "позавчера").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::shell {

// elapsed = max(0, nowMs − instant): under a minute `justNow` (the catalogue's
// "time.justNow" in the caller's language), under an hour whole minutes ago,
// under a day whole hours ago, else whole days ago. Empty when either instant is
// out of range.
std::string relativeTime(int64_t instant, int64_t nowMs, std::string_view language, std::string_view justNow);

}  // namespace velmora::shell
