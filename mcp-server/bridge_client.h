// The adapter's side of the app's MCP bridge: reads the configuration from
// the environment, lists the tool catalogue as MCP tool descriptions and
// turns tool calls into MCP tool results. Every failure (app not running,
// wrong token, no answer in time, …) becomes a clear text for the assistant.
//
// Not thread-safe: one caller at a time (the adapter's worker thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/json.h"
#include "app/core/status.h"
#include "mcp-server/http_client.h"
#include "mcp-server/tool_source.h"

namespace velmora::mcp_adapter {

struct BridgeConfig {
  uint16_t port = 8765;
  std::string token;
  // Set when the environment cannot be used; every call then fails with it.
  std::optional<std::string> problem;
  int connectTimeoutMs = 2000;
  int responseTimeoutMs = 40000;  // the app answers within 15 s, once it takes the request
  // MCP tools to list when the app cannot be asked (not running, wrong
  // token, …), so that the assistant still knows the tools and learns why
  // from the calls. Null: such a listing fails with the reason instead.
  Json fallbackTools;

  // From VELMORA_MCP_PORT (default 8765) and VELMORA_MCP_TOKEN.
  static BridgeConfig fromEnvironment();
};

// One catalogue entry {name, description, inputSchema} as an MCP tool. The
// schema's `nullable: true` properties become JSON Schema type unions with
// "null", which MCP clients understand.
Json toMcpTool(const Json& entry);

// An outcome {ok: true, result} or {ok: false, error} as an MCP tool result.
Json outcomeToToolResult(const Json& outcome);
Json errorToolResult(const std::string& text);

class BridgeClient final : public ToolSource {
 public:
  explicit BridgeClient(BridgeConfig config);

  // The MCP tools, or a clear error text.
  Result<Json> listTools() override;
  // Always an MCP tool result; failures have isError true.
  Json callTool(const std::string& name, const Json& arguments) override;

 private:
  Result<HttpResponse> send(const std::string& method, const std::string& target, const std::string& body);
  std::string describeFailure(const HttpResponse& response) const;
  std::string unreachable(const std::string& why) const;

  BridgeConfig config_;
  HttpClient http_;
};

}  // namespace velmora::mcp_adapter
