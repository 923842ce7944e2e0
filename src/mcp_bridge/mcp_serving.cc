// The server thread of the MCP bridge: the serving loop and the handling of
// one request.
#include <algorithm>
#include <chrono>

#include "src/mcp_bridge/http_server.h"
#include "src/mcp_bridge/mcp_state.h"
#include "src/mcp_bridge/server_run.h"
#include "src/mcp_bridge/utf8.h"

namespace velmora::mcp_bridge {

namespace {

constexpr size_t kMaxJsonDepth = 128;

// {"error":message,"ok":false}, compact, in that member order.
std::string errorBody(const char* message) {
  Json body = Json::object();
  body["error"] = message;
  body["ok"] = false;
  return body.dump();
}

// Compares in time that depends on the lengths only, not on where the texts
// differ, so the token cannot be guessed byte by byte from response times.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff = diff | static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

// True when arrays and objects nest deeper than kMaxJsonDepth. Such a body is
// treated as unparseable: parsing and later writing it out would recurse that deep.
bool nestsTooDeep(std::string_view text) {
  size_t depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Step 5: the body as JSON, or null when it does not parse.
Json parseOrNull(const std::string& text) {
  if (nestsTooDeep(text)) return Json();
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_discarded() ? Json() : parsed;
}

}  // namespace

void McpState::serve(const std::shared_ptr<ServerRun>& run) {
  if (run->previous) {
    run->previous->waitDone(-1);  // two servers never serve at the same time
    run->previous.reset();
  }
  while (running_.load() && generation_.load() == run->generation) {
    HttpRequest req;
    HttpServer::Wait got = run->server->receive(options_.pollMs, &req);
    if (got == HttpServer::Wait::kFailed) break;  // the running flag stays set: only mcp_stop clears it
    if (got == HttpServer::Wait::kNothing) continue;
    run->busy = true;
    handle(*run, req);
    run->busy = false;
  }
  run->server.reset();  // closes the listening socket: the port is free
  run->markDone();
}

void McpState::handle(ServerRun& run, HttpRequest& req) {
  HttpServer& server = *run.server;
  const std::string expected = "Bearer " + run.token;
  bool authorized = false;
  for (const http::Header& h : req.head.headers) {
    if (http::equalsIgnoreCase(h.name, "Authorization") && constantTimeEquals(h.value, expected)) authorized = true;
  }
  if (!authorized) {
    server.respond(req, 401, errorBody(kErrUnauthorized));
    return;
  }
  if (req.head.method == "GET" && req.head.target == "/mcp/tools") {
    std::string catalog;
    {
      std::lock_guard lock(catalogMu_);
      catalog = catalog_;
    }
    server.respond(req, 200, catalog);
    return;
  }
  if (req.head.method == "POST" && req.head.target == "/mcp/tool") {
    handleToolCall(run, req);
    return;
  }
  server.respond(req, 404, errorBody(kErrNotFound));
}

void McpState::handleToolCall(ServerRun& run, HttpRequest& req) {
  HttpServer& server = *run.server;
  std::optional<std::string> body = server.readBody(req);
  if (!body || !isValidUtf8(*body)) {
    server.respond(req, 400, errorBody(kErrBadBody));
    return;
  }
  Json parsed = parseOrNull(*body);
  McpRequest call;
  if (parsed.is_object()) {
    auto name = parsed.find("name");
    if (name != parsed.end() && name->is_string()) call.name = name->get<std::string>();
    auto args = parsed.find("args");
    call.args = args != parsed.end() ? *args : Json::object();
  } else {
    call.args = Json::object();
  }
  if (call.name.empty()) {
    server.respond(req, 400, errorBody(kErrMissingName));
    return;
  }

  call.requestId = counter_.fetch_add(1);
  // The channel exists before the call is handed on, so an answer that comes
  // back at once is never lost.
  std::promise<std::string> channel;
  std::future<std::string> answer = channel.get_future();
  {
    std::lock_guard lock(pendingMu_);
    pending_.emplace(call.requestId, std::move(channel));
  }

  // The wait is counted from the hand-over, not from whenever this thread
  // gets to waiting.
  const WaitStart started = waitStart();
  bool delivered = false;
  try {
    delivered = run.sink && run.sink(call);
  } catch (...) {
    delivered = false;
  }
  if (!delivered) {
    {
      std::lock_guard lock(pendingMu_);
      pending_.erase(call.requestId);
    }
    server.respond(req, 500, errorBody(kErrUnreachable));
    return;
  }

  std::optional<std::string> result = waitForAnswer(answer, started);
  if (result) {
    server.respond(req, 200, *result);
    return;
  }
  {
    std::lock_guard lock(pendingMu_);
    pending_.erase(call.requestId);
  }
  server.respond(req, 504, errorBody(kErrTimeout));
}

McpState::WaitStart McpState::waitStart() const {
  return WaitStart{options_.clock ? options_.clock->nowMs() : 0, std::chrono::steady_clock::now()};
}

std::optional<std::string> McpState::waitForAnswer(std::future<std::string>& answer, const WaitStart& started) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  const core::Clock* clock = options_.clock;
  const int64_t virtualDeadline = started.clockMs + options_.replyTimeoutMs;
  const auto wallDeadline = started.wall + milliseconds(options_.replyTimeoutMs);
  while (true) {
    // Short slices so that a virtual clock's jump or the state's destruction
    // is noticed promptly.
    milliseconds slice(20);
    if (!clock) {
      auto left = std::chrono::duration_cast<milliseconds>(wallDeadline - steady_clock::now());
      slice = std::clamp(left, milliseconds(0), slice);
    }
    if (answer.wait_for(slice) == std::future_status::ready) {
      try {
        return answer.get();
      } catch (const std::future_error&) {
        return std::nullopt;  // the channel was closed without an answer
      }
    }
    if (shuttingDown_.load()) return std::nullopt;
    bool expired = clock ? clock->nowMs() >= virtualDeadline : steady_clock::now() >= wallDeadline;
    if (expired) {
      if (answer.wait_for(milliseconds(0)) == std::future_status::ready) continue;
      return std::nullopt;
    }
  }
}

}  // namespace velmora::mcp_bridge
