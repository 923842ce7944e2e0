/*
 * Reads the bridge's port and token from the environment, asks the app for its tools and passes
 * tool calls on to it over HTTP. Both public calls go through send, which adds the token and
 * rewords transport errors, while describeFailure words the answers whose status is not 200. A
 * tool call reports failure inside an ordinary tool result, and a listing returns an error or a
 * fallback list.
 */
#include "mcp-server/bridge_client.h"

#include <cstdlib>

namespace velmora::mcp_adapter {

namespace {

// Prefers the "error" string of a JSON body and otherwise shows the body itself, cut to 200 bytes.
// Parsing without exceptions yields a discarded value for bad JSON, which is not an object and so
// takes the second path.
std::string errorMember(const std::string& body) {
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_string()) {
    return parsed["error"].get<std::string>();
  }
  return body.size() > 200 ? body.substr(0, 200) + "…" : body;
}

// A plain dump throws on invalid UTF-8; the replace handler puts a replacement character there
// instead.
std::string dumpSafe(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Works on a copy and descends through "properties" only, so schemas nested under other keywords
// keep their form. For example, {"type": "string", "nullable": true} becomes {"type": ["string",
// "null"]}.
Json convertSchema(const Json& schema) {
  if (!schema.is_object()) return schema;
  Json out = schema;
  auto props = out.find("properties");
  if (props != out.end() && props->is_object()) {
    for (auto& [key, prop] : props->items()) {
      (void)key;
      prop = convertSchema(prop);
    }
  }
  auto nullable = out.find("nullable");
  if (nullable != out.end() && nullable->is_boolean()) {
    // Read before the erase, which invalidates the iterator. With nullable false the member is
    // just dropped.
    bool isNullable = nullable->get<bool>();
    out.erase("nullable");
    auto type = out.find("type");
    if (isNullable && type != out.end() && type->is_string()) *type = Json::array({*type, "null"});
  }
  return out;
}

}  // namespace

BridgeConfig BridgeConfig::fromEnvironment() {
  BridgeConfig config;
  if (const char* port = std::getenv("VELMORA_MCP_PORT"); port && *port) {
    std::string text(port);
    // Five digits at most keep strtol well within range. "80a" and "-1" fail here, while "70000"
    // passes and is refused by the range check below.
    bool digits = text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    long value = digits ? std::strtol(port, nullptr, 10) : 0;
    if (!digits || value < 1 || value > 65535) {
      config.problem = "VELMORA_MCP_PORT must be a port number from 1 to 65535, but it is \"" + text +
                       "\". Set it to the port shown in Velmora's MCP settings.";
    } else {
      config.port = static_cast<uint16_t>(value);
    }
  }
  if (const char* token = std::getenv("VELMORA_MCP_TOKEN"); token && *token) {
    config.token = token;
  } else if (!config.problem) {
    config.problem = "VELMORA_MCP_TOKEN is not set. Copy the token from Velmora's MCP settings into this "
                     "server's environment.";
  }
  return config;
}

Json toMcpTool(const Json& entry) {
  Json tool = Json::object();
  tool["name"] = entry.value("name", "");
  if (entry.contains("description") && entry["description"].is_string()) tool["description"] = entry["description"];
  Json schema = entry.contains("inputSchema") ? convertSchema(entry["inputSchema"]) : Json();
  // A missing or malformed schema becomes one that accepts an object with no stated properties.
  if (!schema.is_object()) schema = Json{{"type", "object"}};
  if (!schema.contains("type")) schema["type"] = "object";
  tool["inputSchema"] = std::move(schema);
  return tool;
}

Json errorToolResult(const std::string& text) {
  Json result = Json::object();
  result["content"] = Json::array({Json{{"type", "text"}, {"text", text}}});
  result["isError"] = true;
  return result;
}

Json outcomeToToolResult(const Json& outcome) {
  if (!outcome.is_object() || !outcome.contains("ok") || !outcome["ok"].is_boolean()) {
    return errorToolResult("Velmora sent an answer this server does not understand: " + dumpSafe(outcome));
  }
  if (!outcome["ok"].get<bool>()) {
    // Without an "error" member the text falls back to "unknown error". An error that is not a
    // string is shown as JSON.
    const Json& error = outcome.contains("error") ? outcome["error"] : Json("unknown error");
    return errorToolResult(error.is_string() ? error.get<std::string>() : dumpSafe(error));
  }
  Json result = Json::object();
  // A successful outcome without a result is shown as the text null. The const reference keeps the
  // conditional's temporary alive.
  const Json& value = outcome.contains("result") ? outcome["result"] : Json();
  result["content"] = Json::array({Json{{"type", "text"}, {"text", dumpSafe(value, 2)}}});
  result["isError"] = false;
  return result;
}

BridgeClient::BridgeClient(BridgeConfig config)
    : config_(std::move(config)), http_(config_.port, config_.connectTimeoutMs, config_.responseTimeoutMs) {}

Result<HttpResponse> BridgeClient::send(const std::string& method, const std::string& target,
                                        const std::string& body) {
  // An unusable environment fails here, before a socket is opened.
  if (config_.problem) return Result<HttpResponse>::Error(*config_.problem);
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Authorization", "Bearer " + config_.token},
      {"Accept", "application/json"},
  };
  if (method == "POST") headers.emplace_back("Content-Type", "application/json");
  Result<HttpResponse> r = http_.request(method, target, headers, body);
  if (!r.ok()) return Result<HttpResponse>::Error(unreachable(r.message()));
  return r;
}

std::string BridgeClient::unreachable(const std::string& why) const {
  // Relies on HttpClient::connect starting its messages with "cannot connect". Rewording them
  // there would lose the hint to start the app.
  if (why.rfind("cannot connect", 0) == 0) {
    return "Velmora is not reachable on 127.0.0.1:" + std::to_string(config_.port) + " (" + why +
           "). Make sure Velmora is running and its MCP bridge is enabled in the settings, on this port.";
  }
  return "Velmora's MCP bridge on 127.0.0.1:" + std::to_string(config_.port) + " did not answer properly (" + why +
         ").";
}

// The statuses named here get advice of their own; the rest are reported by number.
std::string BridgeClient::describeFailure(const HttpResponse& response) const {
  const std::string detail = errorMember(response.body);
  switch (response.status) {
    case 401:
      return "Velmora refused the MCP token (HTTP 401 " + detail +
             "). Make sure VELMORA_MCP_TOKEN matches the token in Velmora's MCP settings.";
    case 504:
      return "Velmora did not answer in time (HTTP 504 " + detail +
             "). The app may still be loading or busy; try again.";
    case 500:
      return "Velmora could not pass the call to its window (HTTP 500 " + detail + ").";
    case 400:
      return "Velmora refused the call (HTTP 400 " + detail + ").";
    default:
      return "Velmora's MCP bridge answered HTTP " + std::to_string(response.status) + " (" + detail + ").";
  }
}

Result<Json> BridgeClient::listTools() {
  Result<HttpResponse> r = send("GET", "/mcp/tools", "");
  std::optional<std::string> failure;
  if (!r.ok()) {
    failure = r.message();
  } else if (r.value().status != 200) {
    failure = describeFailure(r.value());
  }
  if (failure) {
    // Returned as it stands, without toMcpTool, so the fallback must already be in MCP form. It
    // covers transport failures and statuses other than 200, not a 200 answer with an unusable
    // body.
    if (config_.fallbackTools.is_array()) return config_.fallbackTools;
    return Result<Json>::Error(*failure);
  }
  Json catalogue = Json::parse(r.value().body, nullptr, false);
  if (!catalogue.is_array()) return Result<Json>::Error("Velmora sent a tool catalogue that is not a list.");
  Json tools = Json::array();
  for (const Json& entry : catalogue) {
    // An entry without a string name is skipped, and the rest of the catalogue is still listed.
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) tools.push_back(toMcpTool(entry));
  }
  return tools;
}

Json BridgeClient::callTool(const std::string& name, const Json& arguments) {
  Json body = Json::object();
  body["name"] = name;
  body["args"] = arguments;
  Result<HttpResponse> r = send("POST", "/mcp/tool", dumpSafe(body));
  if (!r.ok()) return errorToolResult(r.message());
  if (r.value().status != 200) return errorToolResult(describeFailure(r.value()));
  Json outcome = Json::parse(r.value().body, nullptr, false);
  if (outcome.is_discarded()) {
    // The body did not parse, so errorMember gives its first 200 bytes here.
    return errorToolResult("Velmora sent an answer that is not JSON: " + errorMember(r.value().body));
  }
  return outcomeToToolResult(outcome);
}

}  // namespace velmora::mcp_adapter
