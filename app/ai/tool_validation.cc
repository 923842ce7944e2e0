/*
 * Checks a call's arguments in two passes over the tool's argument list, gathering messages
 * instead of stopping at the first problem, and joins them into one text. An empty list means
 * nothing was found wrong.
 */
#include "app/ai/tool_validation.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace velmora::ai {

namespace {

std::string joined(std::span<const std::string_view> values) {
  std::string out;
  for (std::string_view v : values) {
    if (!out.empty()) out += ", ";
    out += v;
  }
  return out;
}

}  // namespace

std::vector<std::string> validateToolArgs(const ToolArgs& args, const Json& value) {
  if (!value.is_object()) return {"arguments must be an object"};
  std::vector<std::string> messages;

  for (const ToolArg& arg : args) {
    if (!arg.required) continue;
    auto member = value.find(std::string(arg.name));
    if (member == value.end() || member->is_null()) {
      messages.push_back("missing required field: " + std::string(arg.name));
    }
  }

  for (const ToolArg& arg : args) {
    const std::string name(arg.name);
    auto member = value.find(name);
    if (member == value.end()) continue;
    // Null is settled before the type check, so a nullable argument such as dueDate passes with
    // null and never reaches the string test.
    if (member->is_null()) {
      if (!arg.nullable) messages.push_back("field " + name + " must not be null");
      continue;
    }
    if (!member->is_string()) {
      messages.push_back("field " + name + " must be a string");
      continue;
    }
    // Only strings get here, as get_ref requires. The match is exact: "Done" for status is refused
    // with "field status must be one of: not_started, in_progress, done".
    if (!arg.oneOf.empty() && std::ranges::find(arg.oneOf, member->get_ref<const std::string&>()) == arg.oneOf.end()) {
      messages.push_back("field " + name + " must be one of: " + joined(arg.oneOf));
    }
  }
  return messages;
}

std::string joinMessages(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) {
    if (!out.empty()) out += "; ";
    out += m;
  }
  return out;
}

}  // namespace velmora::ai
