// The MCP bridge: McpState, shared between the core thread, where
// the four mcp_* commands run, and the one server thread that serves
// GET /mcp/tools and POST /mcp/tool on 127.0.0.1.
//
// Delivery of tool calls. The event `mcp:request` was meant for a page that
// runs the executor. Here the executor lives in the core, so
// the server thread hands each accepted call to an McpRequestSink instead (the
// app's sink posts it onto the core loop). A sink that returns false stands
// for "the event could not be emitted": the caller gets 500 "webview
// unreachable" and no pending entry is left. The bridge emits nothing on the
// EventBus itself: no page needs the call; McpRequest::toEventPayload() gives
// that event's payload to a sink that wants to publish it anyway.
//
// Concurrency: two atomics (running flag, request counter) and two
// mutex-guarded fields (pending calls, catalogue). Each lock is held only to
// insert, remove, remove-and-send, replace or copy; never while the sink runs
// or while a call waits for its answer, and never both at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::mcp_bridge {

class HttpServer;
struct HttpRequest;

// One accepted tool call.
struct McpRequest {
  uint64_t requestId = 0;
  std::string name;
  Json args;  // whatever the body's `args` was (null included); {} when absent

  // {"requestId":…,"name":…,"args":…}: the payload of the event `mcp:request`.
  Json toEventPayload() const;
};

// Called on the server thread, once per accepted tool call, with no lock held.
// Must not block. Returns false when the call cannot be delivered.
using McpRequestSink = std::function<bool(const McpRequest&)>;

struct McpOptions {
  int64_t pollMs = 500;            // the serving loop's wait for the next request
  int64_t replyTimeoutMs = 15000;  // a tool call's wait for mcp_respond
  // Times the reply wait when set (tests pass a VirtualClock); otherwise the
  // wait runs on the monotonic wall clock.
  const core::Clock* clock = nullptr;
};

class McpState {
 public:
  explicit McpState(McpOptions options = {});
  // Stops every server thread and joins it; waiting calls end with 504.
  ~McpState();
  McpState(const McpState&) = delete;
  McpState& operator=(const McpState&) = delete;

  // mcp_start. Does nothing when running. Otherwise listens on 127.0.0.1:port
  // (0: a port the system picks, see servingPort()) and starts the server
  // thread; the error is the operating system's text.
  //
  // A server that is still stopping (it sees the cleared flag within pollMs
  // of finishing its request; a stop also wakes it at once) never serves at
  // the same time as the new one: the new thread serves only after the old
  // one has ended, and start() first waits briefly for an old server that is
  // idle so that its port is free again. An old server that is busy with a
  // tool call keeps its port until that call ends; a start on the same port
  // then fails with "Address already in use".
  Status start(uint16_t port, std::string token, McpRequestSink sink);
  // mcp_stop. Clears the running flag; the server ends after its current request.
  void stop();
  // mcp_set_catalog.
  void setCatalog(std::string catalog);
  // mcp_respond. Delivers `result` to the call still waiting under that id;
  // otherwise drops it.
  void respond(uint64_t requestId, std::string result);

  bool running() const { return running_.load(); }
  std::string catalog() const;
  uint64_t requestCounter() const { return counter_.load(); }
  size_t pendingCount() const;
  // The port of the server started last while its thread still serves.
  std::optional<uint16_t> servingPort() const;
  // True while some server thread is between receiving a request and
  // finishing its answer (a restart then cannot take its port at once).
  bool handlingRequest() const;

  static constexpr const char* kErrUnauthorized = "unauthorized";
  static constexpr const char* kErrNotFound = "not found";
  static constexpr const char* kErrBadBody = "bad body";
  static constexpr const char* kErrMissingName = "missing tool name";
  static constexpr const char* kErrUnreachable = "webview unreachable";
  static constexpr const char* kErrTimeout = "timeout waiting for app";

 private:
  struct ServerRun;

  // Server thread (mcp_serving.cc).
  void serve(const std::shared_ptr<ServerRun>& run);
  void handle(ServerRun& run, HttpRequest& req);
  void handleToolCall(ServerRun& run, HttpRequest& req);
  struct WaitStart {
    int64_t clockMs;  // options_.clock's time, when set
    std::chrono::steady_clock::time_point wall;
  };
  WaitStart waitStart() const;
  std::optional<std::string> waitForAnswer(std::future<std::string>& answer, const WaitStart& started);

  void reapFinishedRuns();

  const McpOptions options_;

  // The four shared fields.
  std::atomic<bool> running_{false};
  mutable std::mutex pendingMu_;
  std::unordered_map<uint64_t, std::promise<std::string>> pending_;  // GUARDED_BY(pendingMu_)
  mutable std::mutex catalogMu_;
  std::string catalog_ = "[]";  // GUARDED_BY(catalogMu_)
  std::atomic<uint64_t> counter_{0};

  // Server lifecycle: which server may serve. A run serves while the flag is
  // true and its generation is the newest.
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> shuttingDown_{false};  // set by the destructor: waits end at once
  mutable std::mutex runsMu_;  // never held while a run's thread is joined
  std::vector<std::shared_ptr<ServerRun>> runs_;  // GUARDED_BY(runsMu_), oldest first
};

}  // namespace velmora::mcp_bridge
