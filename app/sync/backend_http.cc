/*
 * Carries requests to the backend over libcurl, either as one complete exchange or as a stream of
 * chunks. Both ways share prepare(), which sets the address, headers, method and body; send() then
 * collects the reply in memory on a handle kept per thread, while stream() uses its own handle and
 * passes data to callbacks. An HTTP error status counts as a reply, and only a transport failure
 * becomes an error Result. The reply's accessors read the backend's JSON error body on demand.
 */
#include "app/sync/backend_http.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace velmora::sync {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  // Global setup must come before any handle is made and must not run twice at once, as first
  // requests may start on several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle per thread, so connections are reused between requests.
CURL* threadHandle() {
  struct Holder {
    CURL* handle = nullptr;
    ~Holder() {
      if (handle) curl_easy_cleanup(handle);
    }
  };
  thread_local Holder holder;
  initCurlOnce();
  // A reset clears the previous request's options, such as a custom method or a body, but keeps
  // open connections and the DNS cache for reuse.
  if (!holder.handle) holder.handle = curl_easy_init();
  else curl_easy_reset(holder.handle);
  return holder.handle;
}

size_t appendBody(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  // libcurl treats any count other than the one it delivered as a write error and aborts the
  // transfer.
  return size * n;
}

struct StreamState {
  // Borrowed pointers to the caller's functions, which must live until the transfer returns.
  const std::function<bool(std::string_view)>* onData;
  const std::function<bool()>* keepGoing;
};

size_t streamBody(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<StreamState*>(user);
  if (!(*s->onData)(std::string_view(data, size * n))) return 0;  // ends the transfer
  return size * n;
}

int streamProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* s = static_cast<StreamState*>(user);
  // A nonzero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
  return (*s->keepGoing)() ? 0 : 1;
}

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// libcurl copies the URL but not the header list or the body. The returned list and `request` must
// therefore both outlive curl_easy_perform().
HeaderList prepare(CURL* curl, const BackendConfig& config, const HttpRequest& request) {
  const std::string url = config.url + request.path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("apikey: " + config.key).c_str());
  if (request.bearer) headers = curl_slist_append(headers, ("Authorization: Bearer " + *request.bearer).c_str());
  if (!request.contentType.empty()) {
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
  }
  // A header name without a value removes the header. libcurl would otherwise add "Expect:
  // 100-continue" to larger bodies and wait for the server's go-ahead.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A DELETE without a body sends none, while a POST or PUT sends even an empty one, with a
    // length of 0.
    if (request.method != "DELETE" || !request.body.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      // The explicit size lets image bytes contain zeros; without it libcurl would stop at the
      // first one.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }
  return HeaderList(headers, &curl_slist_free_all);
}

std::string curlFailure(CURLcode code, const char* detail) {
  // classifyAuthError() recognises the word "network" in this prefix, so changing it would change
  // how the account reports a lost connection.
  std::string message = "network error: ";
  message += (detail && *detail) ? detail : curl_easy_strerror(code);
  return message;
}

}  // namespace

std::string HttpReply::errorMessage() const {
  Json j = Json::parse(body, nullptr, false);
  if (j.is_object()) {
    auto m = j.find("message");
    if (m != j.end() && m->is_string() && !m->get_ref<const std::string&>().empty()) return m->get<std::string>();
  }
  return "the server answered with status " + std::to_string(status);
}

std::string HttpReply::errorCode() const {
  Json j = Json::parse(body, nullptr, false);
  if (j.is_object()) {
    auto e = j.find("error");
    if (e != j.end() && e->is_string()) return e->get<std::string>();
  }
  return {};
}

Result<HttpReply> BackendHttp::send(const HttpRequest& request) const {
  CURL* curl = threadHandle();
  if (!curl) return Result<HttpReply>::Error("network error: cannot start a connection");
  HeaderList headers = prepare(curl, config_, request);
  HttpReply reply;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  CURLcode rc = curl_easy_perform(curl);
  // A transfer that breaks off midway fails as a whole; the part of the body already received is
  // dropped.
  if (rc != CURLE_OK) return Result<HttpReply>::Error(curlFailure(rc, errorBuffer));
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  // The string belongs to the handle, so it is copied; it is null when the reply had no
  // Content-Type.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.contentType = type;
  return reply;
}

Result<long> BackendHttp::stream(const HttpRequest& request, const std::function<bool(std::string_view)>& onData,
                                 const std::function<bool()>& keepGoing) const {
  initCurlOnce();
  // A handle of its own: the stream outlives any single request.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Result<long>::Error("network error: cannot start a connection");
  HeaderList headers = prepare(curl.get(), config_, request);
  headers.reset(curl_slist_append(headers.release(), "Accept: text/event-stream"));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  StreamState state{&onData, &keepGoing};
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, streamBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &state);
  // Progress calls are off by default, and without this line keepGoing would never be polled.
  // request.timeoutSeconds is not applied to a stream, so its total duration has no limit.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, streamProgress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &state);
  // The server pings every 15 s; a minute of silence means the link is dead.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  CURLcode rc = curl_easy_perform(curl.get());
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // The last two codes are how libcurl reports that onData or keepGoing ended the transfer, so
  // they count as normal ends. The status is 0 if that happened before any response arrived.
  if (rc == CURLE_OK || rc == CURLE_WRITE_ERROR || rc == CURLE_ABORTED_BY_CALLBACK) return status;
  return Result<long>::Error(curlFailure(rc, errorBuffer));
}

std::string urlEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Going byte by byte as unsigned keeps both kHex indexes within 0 to 15. The UTF-8 bytes C3 A9
  // become "%C3%A9", a space becomes "%20" and a slash "%2F", so a path of several segments must
  // be encoded piece by piece.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace velmora::sync
