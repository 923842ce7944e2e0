#include "cloud/api_types.h"

#include <nlohmann/json.hpp>

namespace velmora::cloud {

ApiResponse JsonResponse(int status, std::string body) {
  ApiResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

ApiResponse ErrorResponse(int status, const std::string& code, const std::string& message) {
  nlohmann::ordered_json j;
  j["error"] = code;
  j["message"] = message;
  // Replace rather than throw: a message may quote malformed client input.
  return JsonResponse(status, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace velmora::cloud
