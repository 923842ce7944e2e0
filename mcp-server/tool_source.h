// Where the adapter's tools come from: the app's bridge in production.
#pragma once

#include <string>

#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::mcp_adapter {

class ToolSource {
 public:
  virtual ~ToolSource() = default;
  // MCP tool descriptions, or a clear error text.
  virtual Result<Json> listTools() = 0;
  // An MCP tool result; failures have isError true.
  virtual Json callTool(const std::string& name, const Json& arguments) = 0;
};

}  // namespace velmora::mcp_adapter
