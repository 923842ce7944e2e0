// The executor: runs one tool call by name and always ends in a ToolOutcome.
//   1. no tool of that exact name: "unknown tool: <name>";
//   2. null (or absent) arguments count as {};
//   3. validation messages, joined by "; ";
//   4. the routine's result, or the message of whatever it raised.
// Nothing escapes: the bridge always gets an answer for a call.
//
// Core thread only.
#pragma once

#include <string_view>

#include "app/ai/tool_outcome.h"
#include "app/ai/tool_routines.h"
#include "app/core/json.h"

namespace velmora::ai {

class ToolExecutor {
 public:
  // REQUIRES: both outlive the executor.
  ToolExecutor(store::ProjectStore& store, documents::SearchService& search) : context_{store, search} {}

  ToolOutcome execute(std::string_view name, const Json& args);

 private:
  ToolContext context_;
};

}  // namespace velmora::ai
