// Blocking HTTP requests to the hosted backend with libcurl. Every request
// carries the publishable key; TLS peers are verified (libcurl's defaults).
// Nothing here logs a header or a body, so tokens never reach a log.
//
// Thread: any thread except the core thread; each thread keeps its own
// connection, so requests from different threads never share one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/sync/backend_config.h"

namespace velmora::sync {

struct HttpReply {
  long status = 0;
  std::string body;
  std::string contentType;

  bool ok() const { return status >= 200 && status < 300; }
  // The backend's "message" of an error body, else a description of the status.
  std::string errorMessage() const;
  // The backend's "error" code of an error body, or empty.
  std::string errorCode() const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string path;  // from the base address: "/rest/v1/projects?updated_after=0"
  std::string body;
  std::string contentType;  // empty: none sent
  std::optional<std::string> bearer;
  long timeoutSeconds = 120;
};

class BackendHttp {
 public:
  explicit BackendHttp(BackendConfig config) : config_(std::move(config)) {}

  const BackendConfig& config() const { return config_; }

  // The reply, whatever its status; fails only when no reply came (no
  // network, refused, timed out), with libcurl's description.
  Result<HttpReply> send(const HttpRequest& request) const;

  // A long-lived GET whose body is handed over as it arrives. `onData`
  // returns false to end the transfer; `keepGoing` is polled about once a
  // second so that another thread can end it. Returns the status once the
  // transfer ends (or why it failed).
  Result<long> stream(const HttpRequest& request, const std::function<bool(std::string_view)>& onData,
                      const std::function<bool()>& keepGoing) const;

 private:
  BackendConfig config_;
};

// Percent-encodes a path segment or query value.
std::string urlEncode(std::string_view text);

}  // namespace velmora::sync
