// Splitting a request target into decoded path segments and query values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cloud {

struct RequestTarget {
  std::string path;                          // decoded
  std::vector<std::string> segments;         // split before decoding, so "%2F" stays inside one
  std::map<std::string, std::string> query;  // the last of repeated names wins
};

// nullopt when the target is not an absolute path or has a broken %-escape.
std::optional<RequestTarget> ParseTarget(std::string_view target);

// Percent-decoding; '+' becomes a space when `plus_is_space`. nullopt on a
// broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space);

}  // namespace velmora::cloud
