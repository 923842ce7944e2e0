// The server's view of one HTTP exchange, independent of the transport.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora::cloud {

struct ApiRequest {
  std::string method;                         // "GET", "POST", ...
  std::string path;                           // percent-decoded, without the query
  std::vector<std::string> segments;          // path split at '/', decoded one by one
  std::map<std::string, std::string> query;   // decoded; the last of repeated names wins
  std::string api_key;                        // the `apikey` header
  std::string authorization;                  // the `Authorization` header
  std::string content_type;
  std::string body;
};

struct ApiResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  // Set by the realtime route: the connection turns into an event stream for
  // this user instead of sending `body`.
  std::string stream_user_id;
  std::string stream_access_token;
};

// Aborts a request with an error answer {"error": code, "message": message}.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, std::string message)
      : std::runtime_error(message), status_(status), code_(std::move(code)) {}
  int status() const { return status_; }
  const std::string& code() const { return code_; }

 private:
  int status_;
  std::string code_;
};

ApiResponse JsonResponse(int status, std::string body);
ApiResponse ErrorResponse(int status, const std::string& code, const std::string& message);

inline int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

inline ApiError BadRequest(std::string message) { return ApiError(400, "bad_request", std::move(message)); }
inline ApiError NotFound(std::string message) { return ApiError(404, "not_found", std::move(message)); }
inline ApiError Forbidden(std::string message) { return ApiError(403, "forbidden", std::move(message)); }

}  // namespace velmora::cloud
