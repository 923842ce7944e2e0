// Reading request bodies: every failure is a 400 with a plain description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::cloud {

// The body as JSON; throws BadRequest when it is not well-formed JSON.
nlohmann::json ParseJsonBody(const std::string& body);
// The body as a JSON object.
nlohmann::json ParseJsonObject(const std::string& body);

// Member `name` of `object`: a string / an integer; throws BadRequest when
// missing or of another type.
std::string RequireString(const nlohmann::json& object, const char* name);
int64_t RequireInteger(const nlohmann::json& object, const char* name);
// Absent or null gives nullopt.
std::optional<int64_t> OptionalInteger(const nlohmann::json& object, const char* name);

// Text form of a whole number, e.g. a query parameter; nullopt otherwise.
std::optional<int64_t> ParseInteger(const std::string& text);

}  // namespace velmora::cloud
