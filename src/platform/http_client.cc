/*
 * Performs a blocking GET with libcurl and returns the status and body. Each hop gets a fresh easy
 * handle and response, appendBody fills the body during the transfer, and a redirect target goes
 * back to the top of the loop, where it must pass the scope check before it is requested.
 */
#include "src/platform/http_client.h"

#include <curl/curl.h>

#include <mutex>

#include "src/platform/http_scope.h"

namespace velmora::platform {

namespace {

constexpr size_t kMaxBody = 32 * 1024 * 1024;
constexpr int kMaxRedirects = 5;

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  size_t n = size * count;
  // A short count makes curl fail the transfer, so get() returns an error rather than a truncated
  // body.
  if (body->size() + n > kMaxBody) return 0;  // aborts the transfer
  body->append(data, n);
  return n;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<HttpResponse> CurlHttpClient::get(const std::string& url) {
  initCurlOnce();
  std::string current = url;
  // Redirects are followed by hand so that each hop is checked against the scope.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!urlInHttpScope(current)) return Result<HttpResponse>::Error("url not allowed: " + current);
    CURL* curl = curl_easy_init();
    if (!curl) return Result<HttpResponse>::Error("http: could not start a request");
    HttpResponse response;
    curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    CURLcode code = curl_easy_perform(curl);
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    // Copied before the cleanup, because the handle owns the string behind location.
    std::string next = location ? location : "";
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) return Result<HttpResponse>::Error(std::string("http: ") + curl_easy_strerror(code));
    // A 3xx answer without a redirect target, such as a 304, is returned as it is.
    if (response.status >= 300 && response.status < 400 && !next.empty()) {
      current = next;
      continue;
    }
    return response;
  }
  // Reached when the sixth request, hop 5, still answers with a redirect.
  return Result<HttpResponse>::Error("http: too many redirects");
}

}  // namespace velmora::platform
