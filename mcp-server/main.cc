// velmora-mcp: an MCP server over standard input and output (one JSON-RPC
// message per line) that passes tool calls to the running Velmora app's
// bridge on 127.0.0.1:$VELMORA_MCP_PORT with the token $VELMORA_MCP_TOKEN.
//
// Threads: the main thread reads input and answers what needs no app at once
// (initialize, ping, notifications); one worker thread makes the calls to the
// app, in arrival order, so a ping is never stuck behind a 15-second call.
// Output lines are written whole under one lock.
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/ai/tool_catalog.h"
#include "mcp-server/bridge_client.h"
#include "mcp-server/mcp_session.h"

namespace {

using velmora::Json;
using velmora::mcp_adapter::McpSession;

std::mutex outputMu;

void writeLine(const Json& message) {
  std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  line += '\n';
  std::lock_guard lock(outputMu);
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    _exit(0);  // the client has gone away
  }
}

// Calls to the app, one at a time, skipping those the client cancelled.
class Worker {
 public:
  explicit Worker(McpSession& session) : session_(session), thread_([this] { run(); }) {}

  void enqueue(Json line) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(line));
    cv_.notify_all();
  }
  void cancel(const Json& id) {
    std::lock_guard lock(mu_);
    cancelled_.insert(id.dump());
  }
  // Finishes what is queued, then ends the thread.
  void finish() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
      cv_.notify_all();
    }
    thread_.join();
  }

 private:
  bool isCancelled(const Json& line) {
    auto id = McpSession::requestId(line);
    std::lock_guard lock(mu_);
    return id && cancelled_.count(id->dump());
  }

  void run() {
    while (true) {
      Json line;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        line = std::move(queue_.front());
        queue_.pop_front();
      }
      if (isCancelled(line)) continue;
      std::optional<Json> answer = session_.handleLine(line);
      if (answer && !isCancelled(line)) writeLine(*answer);
    }
  }

  McpSession& session_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Json> queue_;        // GUARDED_BY(mu_)
  std::set<std::string> cancelled_;  // GUARDED_BY(mu_), request ids as JSON text
  bool closing_ = false;          // GUARDED_BY(mu_)
  std::thread thread_;
};

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);

  velmora::mcp_adapter::BridgeConfig config = velmora::mcp_adapter::BridgeConfig::fromEnvironment();
  // When the app is not running (or the token is wrong) the assistant still
  // sees the tools; each call then says why it cannot run.
  config.fallbackTools = Json::array();
  for (const Json& entry : velmora::ai::catalogJson()) config.fallbackTools.push_back(velmora::mcp_adapter::toMcpTool(entry));
  if (config.problem) std::fprintf(stderr, "velmora-mcp: %s\n", config.problem->c_str());
  velmora::mcp_adapter::BridgeClient bridge(config);
  McpSession session(bridge);
  Worker worker(session);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json parsed = Json::parse(line, nullptr, false);
    if (parsed.is_discarded()) {
      writeLine(McpSession::parseError());
      continue;
    }
    if (parsed.is_object() && parsed.value("method", Json()) == "notifications/cancelled" &&
        parsed.contains("params") && parsed["params"].is_object() && parsed["params"].contains("requestId")) {
      worker.cancel(parsed["params"]["requestId"]);
      continue;
    }
    if (McpSession::needsTools(parsed)) {
      worker.enqueue(std::move(parsed));
    } else if (auto answer = session.handleLine(parsed)) {
      writeLine(*answer);
    }
  }
  worker.finish();
  return 0;
}
