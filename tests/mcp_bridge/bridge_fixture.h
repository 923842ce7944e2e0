// A running bridge on a system-picked port with a sink that records every
// tool call, so a test can answer calls the way the core would.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "src/mcp_bridge/mcp_state.h"
#include "tests/mcp_bridge/raw_http_client.h"

namespace velmora::testing {

// The bridge calls the sink on another thread while the test waits in next(), so mu_ guards the
// queue and each push wakes the waiter.
class RecordingSink {
 public:
  // While false, calls are turned down without being recorded.
  std::atomic<bool> accept{true};

  mcp_bridge::McpRequestSink sink() {
    // The function holds a pointer to this object, which therefore has to outlive the bridge that
    // calls it.
    return [this](const mcp_bridge::McpRequest& call) {
      if (!accept.load()) return false;
      std::lock_guard lock(mu_);
      calls_.push_back(call);
      cv_.notify_all();
      return true;
    };
  }

  std::optional<mcp_bridge::McpRequest> next(int ms = 10000) {
    std::unique_lock lock(mu_);
    // The condition is tested before sleeping too, so a call recorded earlier is returned at once.
    // Calls come out in arrival order, and nullopt means that none came within ms.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !calls_.empty(); })) return std::nullopt;
    auto call = calls_.front();
    calls_.pop_front();
    return call;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<mcp_bridge::McpRequest> calls_;
};

// auth is one or more complete header lines without the final line end.
inline std::string getTools(const std::string& auth = "Authorization: Bearer secret") {
  return "GET /mcp/tools HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "\r\n\r\n";
}

inline std::string postTool(const std::string& body, const std::string& auth = "Authorization: Bearer secret") {
  return "POST /mcp/tool HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The message goes in unescaped, so it must not contain quotes or backslashes.
inline std::string errorJson(const std::string& message) {
  return R"({"error":")" + message + R"(","ok":false})";
}

class BridgeTest : public ::testing::Test {
 protected:
  // A test may call this again to replace the bridge with one that has other options; port_ then
  // follows the new one.
  void startBridge(mcp_bridge::McpOptions options = {}) {
    state_ = std::make_unique<mcp_bridge::McpState>(options);
    Status s = state_->start(0, "secret", sink_.sink());
    ASSERT_TRUE(s.ok()) << s.message();
    port_ = *state_->servingPort();
  }
  void SetUp() override { startBridge(); }

  // Declared before state_ and so destroyed after it, because the bridge's sink points into this
  // object.
  RecordingSink sink_;
  std::unique_ptr<mcp_bridge::McpState> state_;
  uint16_t port_ = 0;
};

// Waits until `pred` holds, up to ms.
template <typename Pred>
bool eventually(Pred pred, int ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A last check, so that a condition that came true during the final sleep still counts.
  return pred();
}

}  // namespace velmora::testing
