// Checks a tool call's arguments against the tool's input schema and lists
// every problem, in this order:
//   1. a value that is not a JSON object: only "arguments must be an object";
//   2. each `required` name whose member is absent or null, in order:
//      "missing required field: <name>";
//   3. each property, in order: null where it is not nullable
//      ("field <name> must not be null"), else another type than the
//      property's ("field <name> must be a <type>"), else a value outside its
//      `enum` ("field <name> must be one of: <a>, <b>, …").
// Members the schema does not list are ignored. A required property given as
// null therefore yields two messages.
//
// Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "app/core/json.h"

namespace velmora::ai {

std::vector<std::string> validateToolArgs(const Json& schema, const Json& value);

// The messages joined by "; ".
std::string joinMessages(const std::vector<std::string>& messages);

}  // namespace velmora::ai
