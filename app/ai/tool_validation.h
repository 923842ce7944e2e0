// Checks a tool call's arguments against the tool's arguments (tool_args.h,
// the same description the catalogue writes as the schema) and lists every
// problem, in this order:
//   1. a value that is not a JSON object: only "arguments must be an object";
//   2. each required argument whose member is absent or null, in order:
//      "missing required field: <name>";
//   3. each argument, in order: null where it is not nullable
//      ("field <name> must not be null"), else a value that is not a string
//      ("field <name> must be a string"), else a value outside its list
//      ("field <name> must be one of: <a>, <b>, …").
// Members the tool does not take are ignored. A required argument given as
// null therefore yields two messages.
//
// Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "app/ai/tool_args.h"
#include "app/core/json.h"

namespace velmora::ai {

std::vector<std::string> validateToolArgs(const ToolArgs& args, const Json& value);

// The messages joined by "; ".
std::string joinMessages(const std::vector<std::string>& messages);

}  // namespace velmora::ai
