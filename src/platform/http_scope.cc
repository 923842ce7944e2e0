/*
 * Decides whether a URL may be fetched by comparing its scheme and authority, both lowercased,
 * with fixed values; the path must exist but its content is not examined.
 */
#include "src/platform/http_scope.h"

#include <algorithm>
#include <cctype>

namespace velmora::platform {

bool urlInHttpScope(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  std::string lowered(url.substr(0, kScheme.size()));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lowered != kScheme) return false;
  std::string_view rest = url.substr(kScheme.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;  // the pattern needs a path: "/*"
  std::string authority(rest.substr(0, slash));
  // Characters that could make a parser see a different host than we do.
  if (authority.find_first_of("@\\%?#") != std::string::npos) return false;
  // "chatgpt.com:443" becomes "chatgpt.com"; any other port stays attached and fails the
  // comparison below.
  if (authority.size() > 4 && authority.ends_with(":443")) authority.resize(authority.size() - 4);
  std::transform(authority.begin(), authority.end(), authority.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* host : kScopeHosts) {
    if (authority == host) return true;
  }
  return false;
}

}  // namespace velmora::platform
