// Real velmora-cloud processes for the sync tests, each on a fresh database
// made in the PostgreSQL cluster named by VELMORA_TEST_DATABASE_URL
// (scripts/with-postgres starts one). Without that variable the tests are
// skipped, or fail when CI=true.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/backend_config.h"
#include "app/sync/backend_http.h"

namespace velmora::sync::testing {

inline constexpr const char* kTestKey = "vlm_publishable_test_key_0123456789abcdefghij";

// The cluster's URL, or empty after skipping / failing the test.
inline std::string clusterUrlOrSkip() {
  const char* url = std::getenv("VELMORA_TEST_DATABASE_URL");
  if (url && *url) return url;
  const char* ci = std::getenv("CI");
  if (ci && std::string(ci) == "true") {
    ADD_FAILURE() << "VELMORA_TEST_DATABASE_URL is not set: run the tests under scripts/with-postgres";
  }
  return {};
}

// Runs argv and waits; true when it exited with 0.
inline bool runQuiet(const std::vector<std::string>& argv) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A database of its own in the cluster; dropped at the end.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& clusterUrl) : clusterUrl_(clusterUrl) {
    static std::atomic<int> counter{0};
    name_ = "velmora_sync_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const size_t slash = clusterUrl.rfind('/');
    url_ = clusterUrl.substr(0, slash + 1) + name_;
    ok_ = runQuiet({"psql", clusterUrl_, "-q", "-v", "ON_ERROR_STOP=1", "-c", "CREATE DATABASE " + name_});
  }
  ~TestDatabase() {
    if (ok_) runQuiet({"psql", clusterUrl_, "-q", "-c", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"});
  }
  bool ok() const { return ok_; }
  const std::string& url() const { return url_; }

 private:
  std::string clusterUrl_, name_, url_;
  bool ok_ = false;
};

// One velmora-cloud process. start() may be called again after stop() to
// bring the same server back on the same port.
class CloudServer {
 public:
  explicit CloudServer(std::string databaseUrl) : databaseUrl_(std::move(databaseUrl)) {}
  ~CloudServer() { stop(); }

  bool start() {
    int out[2];
    if (::pipe(out) != 0) return false;
    const std::string binary = std::string(VELMORA_BINARY_DIR) + "/velmora-cloud";
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::execl(binary.c_str(), binary.c_str(), "--database-url", databaseUrl_.c_str(), "--listen", listen.c_str(),
              "--publishable-key", kTestKey, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // "listening on HOST:PORT" once it serves.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on", 0) != 0 || colon == std::string::npos) {
      ADD_FAILURE() << "velmora-cloud did not start (" << binary << "): " << line;
      stop();
      return false;
    }
    port_ = std::stoi(line.substr(colon + 1));
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  BackendConfig config() const { return BackendConfig{"http://127.0.0.1:" + std::to_string(port_), kTestKey}; }

 private:
  std::string databaseUrl_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Polls `done` until it holds or `seconds` passed; `tick` runs between polls.
template <typename Pred, typename Tick>
bool eventually(Pred done, Tick tick, int seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace velmora::sync::testing
