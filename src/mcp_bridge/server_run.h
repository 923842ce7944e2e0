// Internal to the bridge: one started server and its thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "src/mcp_bridge/http_server.h"
#include "src/mcp_bridge/mcp_state.h"

namespace velmora::mcp_bridge {

struct McpState::ServerRun {
  uint64_t generation = 0;
  std::string token;  // the server thread's own copy
  McpRequestSink sink;
  std::unique_ptr<HttpServer> server;  // used by the thread only; released when it ends
  std::shared_ptr<Waker> waker;
  std::shared_ptr<ServerRun> previous;  // must have ended before this run serves
  uint16_t port = 0;
  std::atomic<bool> busy{false};  // handling a request
  std::thread thread;

  void markDone() {
    std::lock_guard lock(mu_);
    done_ = true;
    cv_.notify_all();
  }
  bool isDone() const {
    std::lock_guard lock(mu_);
    return done_;
  }
  // Waits until the thread has closed its server; ms < 0 waits without limit.
  bool waitDone(int64_t ms) {
    std::unique_lock lock(mu_);
    if (ms < 0) {
      cv_.wait(lock, [&] { return done_; });
      return true;
    }
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;  // GUARDED_BY(mu_)
};

}  // namespace velmora::mcp_bridge
