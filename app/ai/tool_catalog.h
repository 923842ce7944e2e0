// The catalogue the MCP bridge serves, written from the tool table
// (tool_table.h): the compact JSON array of {name, description, inputSchema}
// in table order. Each inputSchema is {type "object", properties, required?}:
// every argument a property {type "string", enum? or nullable?, description},
// `required` the required ones in order, left out when there are none.
// Member order and every byte of catalogText() are part of the contract.
//
// Depends on nothing but JSON, so the standalone MCP adapter can serve the
// same listing. Constant; thread-safe.
#pragma once

#include <string>

#include "app/ai/tool_args.h"
#include "app/core/json.h"

namespace velmora::ai {

// The JSON Schema of a tool's arguments.
Json inputSchema(const ToolArgs& args);

Json catalogJson();
// The compact JSON text of catalogJson() (no white space).
const std::string& catalogText();

}  // namespace velmora::ai
