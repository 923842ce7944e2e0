// The core's answer to a tool call that the bridge handed over: run the
// executor, then pass the outcome's compact JSON text to mcp_respond under
// the call's request id.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/ai/tool_executor.h"
#include "app/core/command_registry.h"
#include "app/core/json.h"

namespace velmora::ai {

// REQUIRES: `registry` has mcp_respond. A failing mcp_respond is logged.
void answerToolCall(ToolExecutor& executor, core::CommandRegistry& registry, uint64_t requestId,
                    const std::string& name, const Json& args, const std::function<void(const std::string&)>& log);

}  // namespace velmora::ai
