/*
 * Binds the four commands to McpState: a handler unpacks the checked JSON arguments, calls the
 * state and returns null, or throws when the start fails. Tool calls travel the other way: a sink
 * made by postToLoop queues the handler on the core loop, and mcp_respond later carries the answer
 * back under the request id.
 */
#include "src/mcp_bridge/mcp_commands.h"

#include <memory>

namespace velmora::mcp_bridge {

namespace {

using core::ArgSpec;
using core::ArgType;

// The registry has already checked that `v` is a whole number in range.
uint64_t wholeNumber(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer()) return static_cast<uint64_t>(v.get<int64_t>());
  // Comes last because a double holds whole numbers exactly only up to 2^53; 8080.0 ends up here
  // as 8080.
  return static_cast<uint64_t>(v.get<double>());
}

}  // namespace

void registerMcpCommands(core::CommandRegistry& registry, McpState& state, McpRequestSink sink) {
  registry.add({"mcp_start",
                {ArgSpec{"port", ArgType::kUInt16}, ArgSpec{"token", ArgType::kString}},
                [&state, sink = std::move(sink)](const Json& args) -> Json {
                  auto port = static_cast<uint16_t>(wholeNumber(args["port"]));
                  // Passes a copy of the sink, so the next mcp_start still has one to give.
                  Status s = state.start(port, args["token"].get<std::string>(), sink);
                  if (!s.ok()) throw core::CommandError(s.message());
                  return nullptr;
                }});
  registry.add({"mcp_stop", {}, [&state](const Json&) -> Json {
                  state.stop();
                  return nullptr;
                }});
  registry.add({"mcp_set_catalog", {ArgSpec{"catalog", ArgType::kString}}, [&state](const Json& args) -> Json {
                  state.setCatalog(args["catalog"].get<std::string>());
                  return nullptr;
                }});
  registry.add({"mcp_respond",
                {ArgSpec{"requestId", ArgType::kUInt64}, ArgSpec{"result", ArgType::kString}},
                [&state](const Json& args) -> Json {
                  const Json& id = args["requestId"];
                  // 2^64 written as a float passes the range check but names no call.
                  if (id.is_number_float() && id.get<double>() >= 18446744073709551616.0) return nullptr;
                  state.respond(wholeNumber(id), args["result"].get<std::string>());
                  return nullptr;
                }});
}

McpRequestSink postToLoop(core::EventLoop& loop, std::function<void(const McpRequest&)> handler) {
  // Queued tasks share ownership of the handler, so it stays alive for them even after the sink is
  // destroyed.
  auto shared = std::make_shared<std::function<void(const McpRequest&)>>(std::move(handler));
  return [&loop, shared](const McpRequest& call) {
    if (!loop.running()) return false;
    // Copies the call, since the reference may be gone when the loop runs the task.
    loop.post([shared, call] { (*shared)(call); });
    return true;
  };
}

}  // namespace velmora::mcp_bridge
