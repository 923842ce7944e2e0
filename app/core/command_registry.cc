/*
 * Turns a named call with JSON arguments into an InvokeResult. Both invoke paths look up the name,
 * pass the arguments through checkArgs and only then call the handler, so a std::exception it
 * throws comes back as a failed result. invokeAsync hands unknown names and commands without
 * performAsync to invoke, so those errors are worded in one place.
 */
#include "app/core/command_registry.h"

#include <cassert>
#include <cmath>

namespace velmora::core {

namespace {

bool isWholeNumber(const Json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  double d = v.get<double>();
  // The floor of infinity equals infinity, so the finite test is what rejects it; 2.0 passes and
  // 2.5 does not.
  return std::isfinite(d) && std::floor(d) == d;
}

bool fitsUnsigned(const Json& v, double max) {
  if (!isWholeNumber(v)) return false;
  // The JSON library counts unsigned values as integers too, so this test comes first: read as
  // int64_t, 9223372036854775808 would turn negative and be refused.
  if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>()) <= max;
  if (v.is_number_integer()) return v.get<int64_t>() >= 0 && static_cast<double>(v.get<int64_t>()) <= max;
  double d = v.get<double>();
  return d >= 0 && d <= max;
}

const char* describe(ArgType type) {
  switch (type) {
    case ArgType::kString:
      return "a string";
    case ArgType::kBoolean:
      return "a boolean";
    case ArgType::kNumber:
      return "a number";
    case ArgType::kInteger:
      return "an integer";
    case ArgType::kUInt16:
      return "an integer from 0 to 65535";
    case ArgType::kUInt64:
      return "a non-negative integer";
    case ArgType::kObject:
      return "an object";
    case ArgType::kArray:
      return "an array";
    case ArgType::kAny:
      return "a value";
  }
  return "a value";
}

bool matches(ArgType type, const Json& v) {
  switch (type) {
    case ArgType::kString:
      return v.is_string();
    case ArgType::kBoolean:
      return v.is_boolean();
    case ArgType::kNumber:
      return v.is_number() && std::isfinite(v.get<double>());
    case ArgType::kInteger:
      return isWholeNumber(v);
    case ArgType::kUInt16:
      return fitsUnsigned(v, 65535.0);
    case ArgType::kUInt64:
      return fitsUnsigned(v, 18446744073709551615.0);
    case ArgType::kObject:
      return v.is_object();
    case ArgType::kArray:
      return v.is_array();
    case ArgType::kAny:
      return true;
  }
  return false;
}

}  // namespace

InvokeResult InvokeResult::success(Json result) {
  InvokeResult r;
  r.ok = true;
  r.result = std::move(result);
  return r;
}

InvokeResult InvokeResult::failure(std::string error) {
  InvokeResult r;
  r.error = std::move(error);
  return r;
}

Json InvokeResult::toJson() const {
  Json out = Json::object();
  out["ok"] = ok;
  if (ok) {
    out["result"] = result;
  } else {
    out["error"] = error;
  }
  if (seq) out["seq"] = *seq;
  return out;
}

// Writes the same members in the same order as toJson: with seq 7 and a null result,
// {"ok":true,"result":null,"seq":7}. The replace handler is needed because dump throws on invalid
// UTF-8 by default.
std::string InvokeResult::text() const {
  const auto dump = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
  const std::string tail = seq ? R"(,"seq":)" + std::to_string(*seq) + "}" : "}";
  if (!ok) return R"({"ok":false,"error":)" + dump(Json(error)) + tail;
  return R"({"ok":true,"result":)" + dump(result) + tail;
}

// Reports the first problem in schema order. Members of args that the schema does not name are
// ignored.
std::optional<std::string> checkArgs(const std::vector<ArgSpec>& schema, const Json& args) {
  if (!args.is_null() && !args.is_object()) return "arguments must be an object";
  for (const ArgSpec& spec : schema) {
    const Json* value = nullptr;
    if (args.is_object()) {
      auto it = args.find(spec.name);
      if (it != args.end()) value = &*it;
    }
    if (value == nullptr) {
      if (spec.required) return "missing argument `" + spec.name + "`";
      continue;
    }
    // Being present is not enough: null for a kString argument without nullable goes on to matches
    // and is refused.
    if (value->is_null() && (spec.nullable || spec.type == ArgType::kAny)) continue;
    if (!matches(spec.type, *value)) {
      return "argument `" + spec.name + "` must be " + describe(spec.type) + (spec.nullable ? " or null" : "");
    }
  }
  return std::nullopt;
}

void CommandRegistry::add(CommandSpec spec) {
  assert(!commands_.count(spec.name));
  // The key needs its own string, since spec, name included, is moved into the map as the value.
  std::string name = spec.name;
  commands_.emplace(std::move(name), std::move(spec));
}

bool CommandRegistry::has(const std::string& name) const { return commands_.count(name) != 0; }

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

InvokeResult CommandRegistry::invoke(const std::string& name, const Json& args) const {
  InvokeResult r;
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    r.error = "unknown command: " + name;
    return r;
  }
  if (auto problem = checkArgs(it->second.args, args)) {
    r.error = "invalid arguments for " + name + ": " + *problem;
    return r;
  }
  // Without perform there is no result to return from here, so the call fails instead of waiting.
  if (!it->second.perform) {
    r.error = name + " answers asynchronously";
    return r;
  }
  try {
    // perform receives an object even when args is null, so a handler can look up members
    // directly.
    r.result = it->second.perform(args.is_null() ? Json::object() : args);
    r.ok = true;
  } catch (const CommandError& e) {
    // Caught before its base std::exception so that the message reaches the caller as written,
    // without the command name and "failed" added below.
    r.error = e.what();
  } catch (const std::exception& e) {
    r.error = std::string(name) + " failed: " + e.what();
  }
  return r;
}

void CommandRegistry::invokeAsync(const std::string& name, const Json& args, CommandSpec::Reply done) const {
  auto it = commands_.find(name);
  if (it == commands_.end() || !it->second.performAsync) {
    // Here done runs on the calling thread, before this method returns.
    done(invoke(name, args));
    return;
  }
  if (auto problem = checkArgs(it->second.args, args)) {
    done(InvokeResult::failure("invalid arguments for " + name + ": " + *problem));
    return;
  }
  try {
    // done is passed as a copy, which leaves this one usable in the handlers below.
    it->second.performAsync(args.is_null() ? Json::object() : args, done);
  } catch (const CommandError& e) {
    done(InvokeResult::failure(e.what()));
  } catch (const std::exception& e) {
    done(InvokeResult::failure(name + " failed: " + e.what()));
  }
}

}  // namespace velmora::core
