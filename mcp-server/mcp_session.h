// The MCP side of the adapter: JSON-RPC 2.0 messages from the assistant
// (initialize with protocol version negotiation, ping, tools/list,
// tools/call, notifications) answered from a ToolSource. Pure message
// handling: no I/O of its own, so it can be driven from anywhere.
//
// Thread safety: handle() may run on several threads at once as long as the
// ToolSource allows it (the adapter calls the source from one thread only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "mcp-server/tool_source.h"

namespace velmora::mcp_adapter {

class McpSession {
 public:
  static constexpr const char* kServerName = "velmora";
  // Newest first: the answer to a client that asks for an unknown version.
  static const std::vector<std::string>& supportedVersions();

  explicit McpSession(ToolSource& tools) : tools_(tools) {}

  // One parsed input line: a message or a batch of messages. Returns what to
  // write back, or nothing (notifications and responses get no answer).
  std::optional<Json> handleLine(const Json& parsed);
  // The answer to a line that is not JSON.
  static Json parseError();
  // True when answering the line needs the tool source (which may take long).
  static bool needsTools(const Json& parsed);
  // The request id of a message, when it is a request.
  static std::optional<Json> requestId(const Json& message);

 private:
  std::optional<Json> handleMessage(const Json& message);
  Json initialize(const Json& params);
  Json callTool(const Json& id, const Json& params);

  ToolSource& tools_;
};

}  // namespace velmora::mcp_adapter
