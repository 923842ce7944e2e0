/*
 * Runs the call to its end before replying; a failed outcome is delivered like a successful one,
 * so `r.ok` tells only whether the reply was accepted.
 */
#include "app/ai/tool_calls.h"

namespace velmora::ai {

void answerToolCall(ToolExecutor& executor, core::CommandRegistry& registry, uint64_t requestId,
                    const std::string& name, const Json& args, const std::function<void(const std::string&)>& log) {
  const std::string text = executor.execute(name, args).text();
  core::InvokeResult r = registry.invoke("mcp_respond", Json{{"requestId", requestId}, {"result", text}});
  if (!r.ok && log) log("MCP bridge: " + r.error);
}

}  // namespace velmora::ai
