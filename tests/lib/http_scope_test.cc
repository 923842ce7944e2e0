/*
 * Checks which URLs may be fetched, first by calling the predicate urlInHttpScope directly, then
 * through CurlHttpClient, which has to apply the rule before it opens a connection.
 */
#include "src/platform/http_scope.h"

#include <gtest/gtest.h>

#include "src/platform/http_client.h"

namespace velmora::platform {
namespace {

TEST(HttpScope, OnlyHttpsPathsOfTheTwoChatHosts) {
  const std::pair<const char*, bool> cases[] = {
      {"https://chatgpt.com/share/abc", true},
      {"https://chat.openai.com/share/abc", true},
      {"https://ChatGPT.com/share/abc", true},
      {"https://chatgpt.com:443/x", true},
      {"https://chatgpt.com/", true},
      {"https://chatgpt.com", false},
      {"http://chatgpt.com/share/abc", false},
      {"https://chatgpt.com.evil.example/x", false},
      {"https://evil.example/chatgpt.com/", false},
      {"https://chatgpt.com@evil.example/x", false},
      {"https://user@chatgpt.com/x", false},
      {"https://chatgpt.com:8443/x", false},
      {"https://sub.chatgpt.com/x", false},
      {"https://chatgpt.com%2F@evil.example/", false},
      {"https://chatgpt.com\\@evil.example/", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(urlInHttpScope(url), allowed) << url;
}

TEST(HttpClient, RefusesOutOfScopeUrlsWithoutConnecting) {
  CurlHttpClient client;
  // 127.0.0.1:9 would refuse a connection; the error must be the scope's, not curl's.
  auto r = client.get("http://127.0.0.1:9/anything");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "url not allowed: http://127.0.0.1:9/anything");
}

}  // namespace
}  // namespace velmora::platform
