/*
 * Runs the real velmora-cloud program as a child process against a PostgreSQL database made for
 * this test process. CloudTest::SetUp gets the database from TestDatabase, starts a CloudServer on
 * it and points an Api at the port the server reports. The database is created once, shared by the
 * tests of the process and dropped at exit, so tests keep apart through unique accounts. RunCloud
 * instead runs the program to its end for command-line checks. Both start it through Spawn, and
 * requests go out through SendHttp or EventStream.
 */
#include "tests/cloud/cloud_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pqxx/connection>
#include <pqxx/nontransaction>
#include <sstream>
#include <thread>

namespace velmora::cloud::testing {

namespace {

const char kBinary[] = VELMORA_BINARY_DIR "/velmora-cloud";

std::string g_database_name;  // dropped at exit
// The configured URL, not that of the test database: a database cannot be dropped over a
// connection to itself.
std::string g_base_url;

// Runs as an exit handler, so no exception may leave it. It uses a nontransaction because
// PostgreSQL refuses DROP DATABASE inside a transaction block, and FORCE ends sessions that are
// still connected.
void DropTestDatabase() {
  if (g_database_name.empty()) return;
  try {
    pqxx::connection conn(g_base_url);
    pqxx::nontransaction txn(conn);
    txn.exec("DROP DATABASE IF EXISTS " + txn.quote_name(g_database_name) + " WITH (FORCE)");
  } catch (const std::exception&) {
    // The cluster is thrown away with the test run anyway.
  }
}

std::string WithDatabase(const std::string& url, const std::string& name) {
  size_t query = url.find('?');
  std::string base = url.substr(0, query);
  std::string rest = query == std::string::npos ? "" : url.substr(query);
  size_t scheme = base.find("://");
  // The search starts after "://", or the slashes of the scheme would be taken for the start of
  // the path.
  size_t slash = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash != std::string::npos) base = base.substr(0, slash);
  return base + "/" + name + rest;
}

// Makes the process name fit for a database name: letters in lower case, digits kept, everything
// else an underscore. Linux cuts this name to 15 characters, which keeps the result short.
std::string ProgramName() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  return out;
}

// Starts the server program with its output on the given descriptors. The parent gets the child's
// pid, or -1 if fork failed, and still owns both descriptors.
pid_t Spawn(const std::vector<std::string>& args, int stdout_fd, int stderr_fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server outlives a crashed test
  dup2(stdout_fd, 1);
  dup2(stderr_fd, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kBinary));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  execv(kBinary, argv.data());
  // Reached only if execv fails. _exit skips the exit handlers inherited from the parent, one of
  // which would drop the database the tests are using.
  _exit(127);
}

}  // namespace

std::string TestDatabase(std::string* why) {
  static std::once_flag once;
  static std::string url;
  static std::string error;
  // The outcome is kept either way: after a failure, later callers get the same error without
  // another attempt.
  std::call_once(once, [] {
    const char* base = std::getenv("VELMORA_TEST_DATABASE_URL");
    if (!base || !*base) {
      error = "VELMORA_TEST_DATABASE_URL is not set: run the cloud tests under scripts/with-postgres "
              "(scripts/test does this)";
      return;
    }
    g_base_url = base;
    std::string name = "velmora_" + ProgramName() + "_" + std::to_string(getpid());
    try {
      pqxx::connection conn(g_base_url);
      pqxx::nontransaction txn(conn);
      txn.exec("CREATE DATABASE " + txn.quote_name(name));
    } catch (const std::exception& e) {
      error = std::string("cannot create the test database: ") + e.what();
      return;
    }
    // Set only once the database exists, so the exit handler has a name only when there is
    // something to drop.
    g_database_name = name;
    std::atexit(DropTestDatabase);
    url = WithDatabase(g_base_url, name);
  });
  if (url.empty() && why) *why = error;
  return url;
}

// Returns once the server has printed its address, has closed its output or 60 seconds have
// passed. Only the first sets port_, so callers must check started().
CloudServer::CloudServer(const std::string& database_url, const std::vector<std::string>& extra_args) {
  char path[] = "/tmp/velmora-cloud-stderr.XXXXXX";
  int err_fd = mkstemp(path);
  stderr_path_ = path;
  int out[2];
  if (err_fd < 0 || pipe(out) != 0) return;
  // Port 0 lets the system pick a free port, so several servers can run at once; the real port is
  // read from the output below.
  std::vector<std::string> args = {"--database-url", database_url, "--listen", "127.0.0.1:0",
                                   "--publishable-key", kTestKey, "--database-connections", "6"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  pid_ = Spawn(args, out[1], err_fd);
  // With the parent's copy of the write end closed, a server that dies early causes end of file
  // here instead of a wait until the deadline.
  close(out[1]);
  close(err_fd);

  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    size_t at = text.find("listening on 127.0.0.1:");
    // The newline must have arrived too, since a read may end in the middle of the port number.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port_ = static_cast<uint16_t>(std::atoi(text.c_str() + at + 23));
      break;
    }
  }
  // The server writes nothing more to stdout; keeping the pipe would only
  // risk a full pipe, so it goes to /dev/null from here on by closing.
  close(out[0]);
}

CloudServer::~CloudServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Allows about 5 seconds, 100 waits of 50 ms, for an orderly stop before SIGKILL.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
}

// With WNOHANG, waitpid returns 0 only while the child is still running; a crashed child is not
// mistaken for a live one.
bool CloudServer::Alive() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

std::string CloudServer::Stderr() const {
  std::ifstream in(stderr_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads until end of file before waiting for the exit, since a child blocked on a full pipe would
// never end. The exit code is -1 if a signal ended the program.
RunResult RunCloud(const std::vector<std::string>& args) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  pid_t pid = Spawn(args, out[1], out[1]);
  close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The other request methods, except Stream, come through here. POST bodies are labelled as JSON,
// while Put passes its own type through extra.
HttpResponse Api::Send(const std::string& method, const std::string& target, const std::string& body,
                       const std::string& token, Headers extra) const {
  Headers headers = {{"apikey", kTestKey}};
  if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
  if (method == "POST") headers.emplace_back("Content-Type", "application/json");
  headers.insert(headers.end(), extra.begin(), extra.end());
  return SendHttp(port_, method, target, headers, body);
}

HttpResponse Api::Get(const std::string& target, const std::string& token) const {
  return Send("GET", target, "", token);
}
HttpResponse Api::Post(const std::string& target, const std::string& body, const std::string& token) const {
  return Send("POST", target, body, token);
}
HttpResponse Api::Put(const std::string& target, const std::string& body, const std::string& content_type,
                      const std::string& token) const {
  return Send("PUT", target, body, token, {{"Content-Type", content_type}});
}
HttpResponse Api::Delete(const std::string& target, const std::string& token) const {
  return Send("DELETE", target, "", token);
}

Account Api::SignUp(const std::string& email, const std::string& password) const {
  nlohmann::json body = {{"email", email}, {"password", password}};
  HttpResponse r = Post("/auth/v1/signup", body.dump());
  Account a;
  nlohmann::json j = r.Json();
  if (r.status != 200 || !j.is_object() || !j["session"].is_object()) {
    // A non-fatal failure, because gtest's fatal assertions cannot be used in a function that
    // returns a value. The caller goes on with an empty Account.
    ADD_FAILURE() << "sign-up of " << email << " failed: " << r.status << " " << r.body;
    return a;
  }
  a.id = j["user"]["id"];
  a.email = j["user"]["email"];
  a.access_token = j["session"]["access_token"];
  a.refresh_token = j["session"]["refresh_token"];
  return a;
}

// Bypasses Send, which reads a whole reply before it returns, while an event stream stays open.
std::unique_ptr<EventStream> Api::Stream(const std::string& channel, const std::string& token) const {
  Headers headers = {{"apikey", kTestKey}};
  if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
  return std::make_unique<EventStream>(port_, headers, "/realtime/v1/stream?channel=" + channel);
}

void CloudTest::SetUp() {
  std::string why;
  database_ = TestDatabase(&why);
  if (database_.empty()) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << why;
    GTEST_SKIP() << why;
  }
  server_ = StartServer(ServerArgs());
  ASSERT_TRUE(server_->started()) << "velmora-cloud did not start:\n" << server_->Stderr();
  api_ = Api(server_->port());
}

// Does not check that the server came up; a test that starts a second one should look at started()
// itself.
std::unique_ptr<CloudServer> CloudTest::StartServer(const std::vector<std::string>& extra_args) {
  return std::make_unique<CloudServer>(database_, extra_args);
}

std::string UniqueEmail(const std::string& label) {
  static std::atomic<int> counter{0};
  return label + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + "@example.com";
}

}  // namespace velmora::cloud::testing
