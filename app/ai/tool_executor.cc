/*
 * Resolves the name to a table row, checks the arguments against that row and only then runs its
 * routine, which can therefore count on validated arguments. Lookup and validation report by
 * return value, the routine by exception.
 */
#include "app/ai/tool_executor.h"

#include <exception>
#include <utility>

#include "app/ai/tool_table.h"
#include "app/ai/tool_validation.h"

namespace velmora::ai {

ToolOutcome ToolExecutor::execute(std::string_view name, const Json& args) {
  const Tool* tool = findTool(name);
  if (!tool) return ToolOutcome::failure("unknown tool: " + std::string(name));
  static const Json kEmpty = Json::object();
  // Both branches are const lvalues, so the arguments are bound here and not copied.
  const Json& arguments = args.is_null() ? kEmpty : args;
  std::vector<std::string> problems = validateToolArgs(tool->args, arguments);
  if (!problems.empty()) return ToolOutcome::failure(joinMessages(problems));
  try {
    return ToolOutcome::success(tool->routine(context_, arguments));
  } catch (const std::exception& e) {
    return ToolOutcome::failure(e.what());
  } catch (...) {
    return ToolOutcome::failure("unknown error");
  }
}

}  // namespace velmora::ai
