// Parsing stored rows into ordered JSON, fast.
//
// The plain parser builds each object by appending to a vector of
// (const key, value) pairs; when that vector grows it copies every member,
// nested documents included, so a project row of 1 MB was copied whole while
// being read. This parser collects each object's members first and moves
// them into place once. A repeated key keeps its first position and its last
// value, as the plain parser does.
#pragma once

#include <optional>
#include <string_view>

#include "app/core/json.h"

namespace velmora::store {

// The value of `text`, or nullopt when it is not exactly one JSON value.
std::optional<Json> parseJson(std::string_view text);

}  // namespace velmora::store
