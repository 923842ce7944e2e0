// Runs the velmora-mcp executable with pipes on its standard input and
// output, the way an assistant starts it, and exchanges JSON-RPC lines.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/json.h"

// POSIX leaves the declaration of environ to the program, so no header can be relied on for it.
extern char** environ;

namespace velmora::testing {

class AdapterProcess {
 public:
  // `env`: VELMORA_MCP_* variables to set; every other VELMORA_MCP_* is removed.
  explicit AdapterProcess(const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child drops the parent's ends. If it kept in[1] open, its own standard input would never
    // reach end of file after closeInput().
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      // rfind with position 0 can match only at the start, so this is a prefix test. Settings in
      // the developer's shell therefore cannot leak into a test.
      if (std::string(*e).rfind("VELMORA_MCP_", 0) != 0) vars.emplace_back(*e);
    }
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    // envp points into the strings of vars, so it is filled only after the last push_back; a later
    // reallocation would leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = std::string(VELMORA_BINARY_DIR) + "/velmora-mcp";
    char* argv[] = {path.data(), nullptr};
    int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns an error number instead of setting errno, so any value but zero means
    // failure.
    if (rc != 0) throw std::runtime_error("cannot start " + path);
    stdin_ = in[1];
    stdout_ = out[0];
  }

  ~AdapterProcess() {
    closeInput();
    // End of input asks the process to leave; after five seconds it is killed and reaped. A pid_
    // of -1 means waitExit() has already reaped it.
    if (pid_ > 0 && !waitExit(5000)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(stdout_);
  }

  void sendLine(const std::string& line) {
    std::string data = line + "\n";
    if (::write(stdin_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      throw std::runtime_error("write to the adapter failed");
    }
  }
  void send(const Json& message) { sendLine(message.dump()); }

  // The next output line as JSON, or nothing within ms.
  std::optional<Json> read(int ms = 10000) {
    // The deadline is fixed once, so output that arrives in pieces cannot stretch the wait beyond
    // ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
      // Buffered text is searched before polling, because one read may bring several lines; those
      // after the first stay in buf_ for later calls.
      size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return Json::parse(line);
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      // End of file gives the same empty result as a timeout, so a caller cannot tell the two
      // apart.
      if (n <= 0) return std::nullopt;
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Sends a request and returns the next line (its response).
  Json request(const Json& id, const std::string& method, const Json& params = Json::object(), int ms = 10000) {
    send(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    // Takes the next unread line without comparing ids, so earlier answers must have been read
    // first.
    auto answer = read(ms);
    if (!answer) throw std::runtime_error("no answer to " + method);
    return *answer;
  }

  void closeInput() {
    if (stdin_ >= 0) ::close(stdin_);
    // Marks the pipe as closed, so the destructor can call this again after a test has done so.
    stdin_ = -1;
  }

  // True when the process ended within ms; exitCode() then tells how.
  bool waitExit(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The process is reaped here, and its number may be reused; clearing pid_ keeps the
        // destructor from signalling it.
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int exitCode() const { return exitCode_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  // Stays -2 until waitExit() sees the end; -1 then means the process did not exit normally, for
  // example through a signal.
  int exitCode_ = -2;
  std::string buf_;
};

}  // namespace velmora::testing
