/*
 * Turns the Json arguments of a command into the typed values the store takes. The readers for
 * scalars and lists check what they meet themselves, while patch and task hand the whole record to
 * its parser and put the argument's name before the parser's message. A result is returned only
 * once the entire argument has been read, so a bad element yields an exception and no partial
 * list.
 */
#include "app/store/store_command_args.h"

#include "app/records/record_json.h"

namespace velmora::store::args {

using core::CommandError;

// Needs the member to be present and a string; at() and get() throw otherwise, so the command's
// schema has to require it.
std::string str(const Json& args, const char* name) { return args.at(name).get<std::string>(); }

std::optional<std::string> optStr(const Json& args, const char* name) {
  if (!args.contains(name) || args.at(name).is_null()) return std::nullopt;
  return args.at(name).get<std::string>();
}

// Unlike optStr, a value of another type counts as absent: 5 gives nullopt here but makes optStr
// throw.
std::optional<std::string> strOrNull(const Json& args, const char* name) {
  if (!args.contains(name) || !args.at(name).is_string()) return std::nullopt;
  return args.at(name).get<std::string>();
}

std::vector<std::string> strList(const Json& args, const char* name) {
  std::vector<std::string> out;
  for (const Json& v : args.at(name)) {
    if (!v.is_string()) throw CommandError(std::string(name) + " must be a list of strings");
    out.push_back(v.get<std::string>());
  }
  return out;
}

TaskPatch patch(const Json& args, const char* name) {
  auto p = taskPatchFromJson(args.at(name));
  if (!p.ok()) throw CommandError(std::string(name) + ": " + p.message());
  return std::move(p.value());
}

Task task(const Json& args, const char* name) {
  auto t = taskFromJson(args.at(name));
  if (!t.ok()) throw CommandError(std::string(name) + ": " + t.message());
  return std::move(t.value());
}

std::vector<Subtask> subtasks(const Json& args, const char* name) {
  std::vector<Subtask> out;
  for (const Json& item : args.at(name)) {
    // Each accepted item adds one element to out, so its size is the index of the current item: a
    // bad third item is reported as "subtasks[2]".
    const std::string where = std::string(name) + "[" + std::to_string(out.size()) + "]";
    if (!item.is_object() || !item.contains("text") || !item["text"].is_string())
      throw CommandError(where + " needs a text");
    Subtask s;
    s.text = item["text"].get<std::string>();
    if (item.contains("priority") && !item["priority"].is_null()) {
      // A priority that is not a string takes the same error path as an unknown word; absent or
      // null keeps the Subtask default.
      auto priority = item["priority"].is_string() ? parseTaskPriority(item["priority"].get<std::string>())
                                                   : std::nullopt;
      if (!priority) throw CommandError(where + ".priority must be low, medium or high");
      s.priority = *priority;
    }
    if (item.contains("dueDate") && !item["dueDate"].is_null()) {
      s.dueDate = detail::instantOf(item["dueDate"]);
      if (!s.dueDate) throw CommandError(where + ".dueDate must be an instant or null");
    }
    if (item.contains("dueHasTime") && !item["dueHasTime"].is_null()) {
      if (!item["dueHasTime"].is_boolean()) throw CommandError(where + ".dueHasTime must be a boolean");
      s.dueHasTime = item["dueHasTime"].get<bool>();
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<ContentItem> contentItems(const Json& args, const char* name) {
  std::vector<ContentItem> out;
  for (const Json& item : args.at(name)) {
    const std::string where = std::string(name) + "[" + std::to_string(out.size()) + "]";
    if (!item.is_object() || !item.contains("title") || !item["title"].is_string())
      throw CommandError(where + " needs a title");
    // Only the outer shape is checked; the document's inside is passed on as received.
    if (!item.contains("content") || !item["content"].is_object())
      throw CommandError(where + ".content must be a document");
    out.push_back(ContentItem{item["title"].get<std::string>(), item["content"]});
  }
  return out;
}

}  // namespace velmora::store::args
