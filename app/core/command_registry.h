// Named commands with argument schemas: the one surface that the page, the
// browser-mode API and tests call. Arguments are checked against the schema
// before a command runs, so a call with a wrong type changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/json.h"

namespace velmora::core {

enum class ArgType {
  kString,
  kBoolean,
  kNumber,   // any finite number
  kInteger,  // a whole number (1.0 counts, 1.5 does not)
  kUInt16,   // whole number 0..65535
  kUInt64,   // whole number >= 0
  kObject,
  kArray,
  kAny,  // any JSON value, null included
};

struct ArgSpec {
  std::string name;
  ArgType type;
  bool required = true;
  bool nullable = false;  // null accepted in place of the type
};

// Thrown by a command's perform to fail the call with a message for the caller.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InvokeResult {
  bool ok = false;
  Json result;        // when ok
  std::string error;  // when !ok
  // The last store change published when the reply was made (see
  // CommandDispatcher::setReplyStamp); written as "seq" when set.
  std::optional<uint64_t> seq;

  static InvokeResult success(Json result);
  static InvokeResult failure(std::string error);
  Json toJson() const;  // {"ok":true,"result":…[,"seq":N]} or {"ok":false,"error":"…"[,"seq":N]}
  // toJson() as compact text, without copying the result first; text that is
  // not valid UTF-8 is written with replacement characters.
  std::string text() const;
};

struct CommandSpec {
  using Reply = std::function<void(InvokeResult)>;

  std::string name;
  std::vector<ArgSpec> args;
  // Runs on the core thread. Returns the result (null for "nothing").
  std::function<Json(const Json& args)> perform;
  // For commands that wait on something outside the core thread (network,
  // disk): starts on the core thread and answers later through `reply`,
  // exactly once, from any thread. Set this or `perform`, not both.
  std::function<void(const Json& args, Reply reply)> performAsync = nullptr;
};

// Returns the first problem with `args` against `schema`, or nothing.
// `args` must be an object; null or absent counts as {}.
std::optional<std::string> checkArgs(const std::vector<ArgSpec>& schema, const Json& args);

// Not thread-safe for add(); invoke() may run concurrently once setup is done.
class CommandRegistry {
 public:
  // REQUIRES: no command of that name yet.
  void add(CommandSpec spec);
  bool has(const std::string& name) const;
  std::vector<std::string> names() const;

  // Checks the arguments, then runs the command on the calling thread.
  // Callers hop onto the core thread first (see CommandDispatcher).
  // REQUIRES: the command is not asynchronous (use invokeAsync for those).
  InvokeResult invoke(const std::string& name, const Json& args) const;
  // Like invoke(), for every kind of command: `done` runs once, on the core
  // thread for synchronous commands, wherever the reply comes from otherwise.
  void invokeAsync(const std::string& name, const Json& args, CommandSpec::Reply done) const;

 private:
  std::map<std::string, CommandSpec> commands_;
};

}  // namespace velmora::core
