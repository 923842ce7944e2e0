// The fixed catalogue of the thirteen tools an assistant may call through the
// MCP bridge. The bridge serves catalogText() as is: the compact JSON array of
// {name, description, inputSchema}, in catalogue order, each inputSchema
// {type "object", properties, required?} and each property {type, enum? or
// nullable?, description}. Member order is part of the contract.
//
// Constant; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"

namespace velmora::ai {

struct ToolDefinition {
  std::string name;
  std::string description;  // English, fixed
  Json inputSchema;
};

// In catalogue order.
const std::vector<ToolDefinition>& toolDefinitions();
// nullptr when no tool has exactly that name.
const ToolDefinition* findTool(std::string_view name);

Json catalogJson();
// The compact JSON text of catalogJson() (no white space).
const std::string& catalogText();

}  // namespace velmora::ai
