/*
 * Holds the compile-time tool table in static storage, so the spans and pointers it hands out stay
 * valid for good.
 */
#include "app/ai/tool_table.h"

namespace velmora::ai {

namespace {

constexpr std::array<Tool, kToolCount> kTools = toolTable();

}  // namespace

std::span<const Tool> tools() { return kTools; }

const Tool* findTool(std::string_view name) {
  for (const Tool& tool : kTools) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

}  // namespace velmora::ai
