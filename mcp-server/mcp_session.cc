/*
 * Turns one parsed JSON-RPC line into the JSON to write back, or into nothing. A batch is split
 * and its messages answered one after the other; each message has its envelope checked first, then
 * its id, then its params, and only then is a method picked by name. Tool requests go on to the
 * ToolSource, while the rest is answered from constants and the message itself. No state is kept
 * between messages, so initialize is not enforced before other methods.
 */
#include "mcp-server/mcp_session.h"

#include <algorithm>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

namespace velmora::mcp_adapter {

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;

Json success(const Json& id, Json result) {
  Json out = Json::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["result"] = std::move(result);
  return out;
}

Json failure(const Json& id, int code, const std::string& message) {
  Json out = Json::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["error"] = Json{{"code", code}, {"message", message}};
  return out;
}

// 7 and "a" pass; null, 1.5 and also 1.0, which parses as a float, do not.
bool isValidId(const Json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

const std::vector<std::string>& McpSession::supportedVersions() {
  static const std::vector<std::string> kVersions = {"2025-06-18", "2025-03-26", "2024-11-05"};
  return kVersions;
}

// The id is null because none can be read from text that did not parse.
Json McpSession::parseError() { return failure(nullptr, kParseError, "Parse error: the line is not JSON"); }

// A batch is an array with no id of its own, so it yields nothing. The id is returned as it came,
// without the isValidId check.
std::optional<Json> McpSession::requestId(const Json& message) {
  if (!message.is_object() || !message.contains("method") || !message.contains("id")) return std::nullopt;
  return message["id"];
}

bool McpSession::needsTools(const Json& parsed) {
  // One tool request sends the whole batch to the worker, because its answers must leave together
  // as one array.
  if (parsed.is_array()) return std::any_of(parsed.begin(), parsed.end(), [](const Json& m) { return needsTools(m); });
  // Without an id the message is a notification, which handleMessage drops before it reaches a
  // tool, so there is nothing slow to wait for.
  if (!parsed.is_object() || !parsed.contains("id")) return false;
  auto method = parsed.find("method");
  return method != parsed.end() && (*method == "tools/list" || *method == "tools/call");
}

std::optional<Json> McpSession::handleLine(const Json& parsed) {
  if (!parsed.is_array()) return handleMessage(parsed);
  // An empty batch gets a single error object, not an array holding one.
  if (parsed.empty()) return failure(nullptr, kInvalidRequest, "Invalid Request: empty batch");
  Json answers = Json::array();
  for (const Json& message : parsed) {
    if (auto answer = handleMessage(message)) answers.push_back(std::move(*answer));
  }
  // A batch of notifications alone must produce no output line, not an empty array.
  if (answers.empty()) return std::nullopt;
  return answers;
}

std::optional<Json> McpSession::handleMessage(const Json& message) {
  if (!message.is_object()) return failure(nullptr, kInvalidRequest, "Invalid Request: not an object");
  auto method = message.find("method");
  if (method == message.end()) {
    // A response to a request of ours (we send none) or junk: nothing to answer.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return failure(message.value("id", Json()), kInvalidRequest, "Invalid Request: no method");
  }
  const bool isRequest = message.contains("id");
  if (!method->is_string() || message.value("jsonrpc", "") != "2.0") {
    if (!isRequest) return std::nullopt;
    // An unusable id is not echoed: {"id": 1.5} without "jsonrpc" is answered with id null.
    return failure(isValidId(message["id"]) ? message["id"] : Json(), kInvalidRequest,
                   "Invalid Request: expected jsonrpc \"2.0\" and a method name");
  }
  // Returning here, before the dispatch by name, means that a tools/call sent without an id never
  // runs the tool.
  if (!isRequest) return std::nullopt;  // notifications: initialized, cancelled, …
  const Json& id = message["id"];
  // "id": null counts as present, so it is refused here instead of passing as a notification.
  if (!isValidId(id)) return failure(nullptr, kInvalidRequest, "Invalid Request: the id must be a string or an integer");

  const std::string name = method->get<std::string>();
  // Absent params become an empty object, so the code below can search them without a null check;
  // positional params, an array, are refused.
  const Json params = message.contains("params") ? message["params"] : Json::object();
  if (!params.is_object()) return failure(id, kInvalidParams, "Invalid params: expected an object");

  if (name == "initialize") return success(id, initialize(params));
  if (name == "ping") return success(id, Json::object());
  if (name == "tools/list") {
    Result<Json> tools = tools_.listTools();
    if (!tools.ok()) return failure(id, kInternalError, tools.message());
    return success(id, Json{{"tools", tools.value()}});
  }
  if (name == "tools/call") return callTool(id, params);
  return failure(id, kMethodNotFound, "Method not found: " + name);
}

Json McpSession::initialize(const Json& params) {
  const auto& versions = supportedVersions();
  // The newest version is the default. A client asking for "2024-11-05" gets it back; one asking
  // for "2023-01-01", or for nothing, gets "2025-06-18".
  std::string version = versions.front();
  auto asked = params.find("protocolVersion");
  if (asked != params.end() && asked->is_string() &&
      std::find(versions.begin(), versions.end(), asked->get<std::string>()) != versions.end()) {
    version = asked->get<std::string>();
  }
  Json result = Json::object();
  result["protocolVersion"] = version;
  result["capabilities"] = Json{{"tools", Json{{"listChanged", false}}}};
  result["serverInfo"] = Json{{"name", kServerName}, {"title", "Velmora"}, {"version", VELMORA_VERSION}};
  result["instructions"] =
      "Tools to read and change the projects, tasks and folders of the running Velmora app. "
      "Call list_projects first to learn project ids.";
  return result;
}

Json McpSession::callTool(const Json& id, const Json& params) {
  auto name = params.find("name");
  // The type test must come before get<std::string>(), which throws on any other JSON type.
  if (name == params.end() || !name->is_string() || name->get<std::string>().empty()) {
    return failure(id, kInvalidParams, "Invalid params: tools/call needs the tool's name");
  }
  auto arguments = params.find("arguments");
  Json args = arguments != params.end() ? *arguments : Json::object();
  // A tool that fails is still a JSON-RPC success: the result itself carries isError. Only a
  // malformed request becomes an error object here.
  return success(id, tools_.callTool(name->get<std::string>(), args));
}

}  // namespace velmora::mcp_adapter
