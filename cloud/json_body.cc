/*
 * Turns request text into checked values and throws BadRequest when the client sent something
 * unusable. ParseJsonObject builds on ParseJsonBody, and the Require and Optional readers pick
 * members out of such an object. ParseInteger stands apart: it works on plain text and reports
 * failure as nullopt.
 */
#include "cloud/json_body.h"

#include <charconv>

#include "cloud/api_types.h"

namespace velmora::cloud {

nlohmann::json ParseJsonBody(const std::string& body) {
  nlohmann::json j = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) throw BadRequest("Request body is not valid JSON");
  return j;
}

nlohmann::json ParseJsonObject(const std::string& body) {
  nlohmann::json j = ParseJsonBody(body);
  if (!j.is_object()) throw BadRequest("Request body must be a JSON object");
  return j;
}

std::string RequireString(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) throw BadRequest(std::string("\"") + name + "\" must be a string");
  return it->get<std::string>();
}

int64_t RequireInteger(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  // True for signed and unsigned integers, but not for 5.0, which the parser stores as a float.
  if (it == object.end() || !it->is_number_integer())
    throw BadRequest(std::string("\"") + name + "\" must be a whole number of milliseconds");
  // Non-negative numbers are parsed as uint64_t, so 9223372036854775808 gets this far and would
  // turn negative in the int64_t conversion below.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    throw BadRequest(std::string("\"") + name + "\" is out of range");
  return it->get<int64_t>();
}

std::optional<int64_t> OptionalInteger(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return RequireInteger(object, name);
}

std::optional<int64_t> ParseInteger(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "12a" leaves end short of the
  // text; overflow sets ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace velmora::cloud
