// The arguments of a tool, described once: the catalogue writes them as the
// tool's JSON Schema (tool_catalog.h) and the executor checks a call against
// them (tool_validation.h). Every argument is a JSON string; it may be
// required, nullable, or limited to a list of values (the schema's `enum`).
//
// Constant data; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

namespace velmora::ai {

struct ToolArg {
  std::string_view name;
  std::string_view description;                  // English, fixed
  bool required = false;                         // absent or null is "missing"
  bool nullable = false;                         // null accepted in place of a string
  std::span<const std::string_view> oneOf = {};  // the allowed values; empty: any string
};

// A tool's arguments in schema order, held in place so that a table row can
// list them inline.
class ToolArgs {
 public:
  static constexpr size_t kCapacity = 6;

  constexpr ToolArgs() = default;
  constexpr ToolArgs(std::initializer_list<ToolArg> args) {
    // Evaluated at compile time for the table: too many is a build error.
    if (args.size() > kCapacity) throw std::length_error("a tool takes at most ToolArgs::kCapacity arguments");
    for (const ToolArg& arg : args) items_[size_++] = arg;
  }

  constexpr const ToolArg* begin() const { return items_.data(); }
  constexpr const ToolArg* end() const { return items_.data() + size_; }
  constexpr size_t size() const { return size_; }

 private:
  std::array<ToolArg, kCapacity> items_{};
  size_t size_ = 0;
};

}  // namespace velmora::ai
