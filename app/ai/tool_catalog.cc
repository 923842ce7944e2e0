/*
 * Turns the tool table into the JSON listing that the bridge receives. The names, descriptions and
 * arguments are copied out of the table during compilation; catalogJson() walks these entries and
 * has inputSchema() describe the arguments of each, and catalogText() keeps the printed result.
 */
#include "app/ai/tool_catalog.h"

#include <array>
#include <string_view>
#include <utility>

#include "app/ai/tool_table.h"

namespace velmora::ai {

namespace {

// The table without its routines, taken at compile time (see tool_table.h).
struct CatalogEntry {
  std::string_view name;
  std::string_view description;
  ToolArgs args;
};

// As consteval, the call to toolTable() is over before run time, and the entries hold no routine.
consteval std::array<CatalogEntry, kToolCount> catalogEntries() {
  std::array<CatalogEntry, kToolCount> entries;
  const std::array<Tool, kToolCount> table = toolTable();
  for (size_t i = 0; i < kToolCount; ++i) entries[i] = {table[i].name, table[i].description, table[i].args};
  return entries;
}

constexpr std::array<CatalogEntry, kToolCount> kEntries = catalogEntries();

}  // namespace

Json inputSchema(const ToolArgs& args) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const ToolArg& arg : args) {
    Json property = Json::object();
    // These assignments follow the member order the contract fixes, so moving one could change
    // catalogText().
    property["type"] = "string";
    if (!arg.oneOf.empty()) {
      property["enum"] = Json::array();
      for (std::string_view value : arg.oneOf) property["enum"].push_back(Json(value));
    }
    if (arg.nullable) property["nullable"] = true;
    property["description"] = arg.description;
    properties[std::string(arg.name)] = std::move(property);
    if (arg.required) required.push_back(Json(arg.name));
  }
  Json schema = Json::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  if (!required.empty()) schema["required"] = std::move(required);
  return schema;
}

Json catalogJson() {
  Json catalog = Json::array();
  for (const CatalogEntry& tool : kEntries) {
    Json entry = Json::object();
    entry["name"] = tool.name;
    entry["description"] = tool.description;
    entry["inputSchema"] = inputSchema(tool.args);
    catalog.push_back(std::move(entry));
  }
  return catalog;
}

const std::string& catalogText() {
  // Built on the first call and kept, so the returned reference stays valid and later calls do no
  // work.
  static const std::string kText = catalogJson().dump();
  return kText;
}

}  // namespace velmora::ai
