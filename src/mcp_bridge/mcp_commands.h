// The shell's four own commands on the command surface:
//   mcp_start {port: u16, token: string}, mcp_stop {},
//   mcp_set_catalog {catalog: string}, mcp_respond {requestId: u64, result: string}.
// Arguments are checked by the registry before a command runs (a negative,
// fractional or > 65535 port, a non-string token, … are refused and change
// nothing). Each returns null; mcp_start fails with the operating system's
// text when the socket cannot be opened.
#pragma once

#include <functional>

#include "app/core/command_registry.h"
#include "app/core/event_loop.h"
#include "src/mcp_bridge/mcp_state.h"

namespace velmora::mcp_bridge {

// `sink` receives every tool call of every server that mcp_start starts.
// REQUIRES: `state` outlives the registry's use of these commands.
void registerMcpCommands(core::CommandRegistry& registry, McpState& state, McpRequestSink sink);

// A sink that runs `handler` on the core loop for each call. It reports false
// (→ 500 "webview unreachable") when the loop is not running.
// REQUIRES: `loop` outlives the sink.
McpRequestSink postToLoop(core::EventLoop& loop, std::function<void(const McpRequest&)> handler);

}  // namespace velmora::mcp_bridge
