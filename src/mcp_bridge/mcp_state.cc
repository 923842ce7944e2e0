#include "src/mcp_bridge/mcp_state.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "src/mcp_bridge/http_server.h"
#include "src/mcp_bridge/server_run.h"

namespace velmora::mcp_bridge {

Json McpRequest::toEventPayload() const {
  Json payload = Json::object();
  payload["requestId"] = requestId;
  payload["name"] = name;
  payload["args"] = args;
  return payload;
}

McpState::McpState(McpOptions options) : options_(options) {}

McpState::~McpState() {
  shuttingDown_ = true;
  running_ = false;
  ++generation_;
  {
    // Closing every reply channel ends the waits with 504 at once.
    std::lock_guard lock(pendingMu_);
    pending_.clear();
  }
  std::vector<std::shared_ptr<ServerRun>> runs;
  {
    std::lock_guard lock(runsMu_);
    runs.swap(runs_);
  }
  for (auto& run : runs) run->waker->wake();
  for (auto& run : runs) {
    if (run->thread.joinable()) run->thread.join();
  }
}

Status McpState::start(uint16_t port, std::string token, McpRequestSink sink) {
  if (running_.load()) return Status::Ok();
  reapFinishedRuns();

  std::shared_ptr<ServerRun> previous;
  {
    std::lock_guard lock(runsMu_);
    if (!runs_.empty() && !runs_.back()->isDone()) previous = runs_.back();
  }
  if (previous && !previous->busy.load()) {
    // An idle server that was just stopped ends within moments of its wake-up;
    // waiting for it lets a restart on the same port succeed.
    previous->waker->wake();
    previous->waitDone(options_.pollMs + 100);
  }

  auto waker = Waker::create();
  if (!waker.ok()) return Status::Error(waker.message());
  auto server = HttpServer::listen(port, waker.value());
  if (!server.ok()) return Status::Error(server.message());

  auto run = std::make_shared<ServerRun>();
  run->token = std::move(token);
  run->sink = std::move(sink);
  run->waker = waker.value();
  run->port = server.value()->port();
  run->server = std::move(server.value());
  if (previous && !previous->isDone()) run->previous = previous;
  // The new generation first, then the flag: an old loop that sees the flag
  // set again also sees that it is no longer the newest.
  run->generation = ++generation_;
  running_ = true;
  try {
    run->thread = std::thread([this, run] { serve(run); });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "MCP bridge: cannot start the server thread: %s\n", e.what());
    std::abort();  // no bridge without its thread: fatal by design
  }
  std::lock_guard lock(runsMu_);
  runs_.push_back(std::move(run));
  return Status::Ok();
}

void McpState::stop() {
  running_ = false;
  std::lock_guard lock(runsMu_);
  for (auto& run : runs_) run->waker->wake();
}

void McpState::setCatalog(std::string catalog) {
  std::lock_guard lock(catalogMu_);
  catalog_ = std::move(catalog);
}

void McpState::respond(uint64_t requestId, std::string result) {
  std::lock_guard lock(pendingMu_);
  auto node = pending_.extract(requestId);
  if (node.empty()) return;  // timed out or unknown: dropped
  // Never blocks; a waiter that already gave up simply never reads it.
  node.mapped().set_value(std::move(result));
}

std::string McpState::catalog() const {
  std::lock_guard lock(catalogMu_);
  return catalog_;
}

size_t McpState::pendingCount() const {
  std::lock_guard lock(pendingMu_);
  return pending_.size();
}

std::optional<uint16_t> McpState::servingPort() const {
  std::lock_guard lock(runsMu_);
  if (runs_.empty() || runs_.back()->isDone()) return std::nullopt;
  return runs_.back()->port;
}

bool McpState::handlingRequest() const {
  std::lock_guard lock(runsMu_);
  for (const auto& run : runs_)
    if (run->busy.load()) return true;
  return false;
}

void McpState::reapFinishedRuns() {
  std::vector<std::shared_ptr<ServerRun>> finished;
  {
    std::lock_guard lock(runsMu_);
    for (auto it = runs_.begin(); it != runs_.end();) {
      if ((*it)->isDone()) {
        finished.push_back(std::move(*it));
        it = runs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& run : finished) {
    if (run->thread.joinable()) run->thread.join();  // already at its end
  }
}

}  // namespace velmora::mcp_bridge
