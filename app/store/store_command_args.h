// Readers of command arguments that the schema alone cannot check (members
// inside lists and records). Each throws core::CommandError with a message
// naming the argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/command_registry.h"
#include "app/core/json.h"
#include "app/records/task.h"
#include "app/store/project_store.h"

namespace velmora::store::args {

std::string str(const Json& args, const char* name);
// Absent or null: nullopt.
std::optional<std::string> optStr(const Json& args, const char* name);
// Absent, null or not a string: nullopt.
std::optional<std::string> strOrNull(const Json& args, const char* name);
std::vector<std::string> strList(const Json& args, const char* name);
TaskPatch patch(const Json& args, const char* name);
Task task(const Json& args, const char* name);
std::vector<Subtask> subtasks(const Json& args, const char* name);
std::vector<ContentItem> contentItems(const Json& args, const char* name);

}  // namespace velmora::store::args
