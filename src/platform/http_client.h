// Outbound HTTP GET for the page, limited to the HTTP scope (http_scope.h).
// Thread: blocking; call from a worker thread, never the core thread.
#pragma once

#include <string>

#include "app/core/status.h"

namespace velmora::platform {

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<HttpResponse> get(const std::string& url) = 0;
};

// libcurl, redirects followed only while they stay inside the scope, 30 s limit,
// bodies up to 32 MB.
class CurlHttpClient final : public HttpClient {
 public:
  Result<HttpResponse> get(const std::string& url) override;
};

}  // namespace velmora::platform
