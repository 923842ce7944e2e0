// The outbound HTTP scope: the only URLs the page may fetch through the host.
// Everything else is refused before a connection is made.
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// Hosts whose every HTTPS path may be fetched (the chat service's current
// and former host).
inline constexpr const char* kScopeHosts[] = {"chatgpt.com", "chat.openai.com"};

// True when `url` is "https://<host>/<anything>" for a host of the scope,
// with no user info and no port other than the default.
bool urlInHttpScope(std::string_view url);

}  // namespace velmora::platform
