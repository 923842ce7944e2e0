// velmora-cloud under load: one request upserting 1,000 task rows (p50, p95)
// and 32 clients pushing small batches at once (throughput, p50, p99).
//
// Run against a throwaway PostgreSQL (the server is started here, on the
// database of VELMORA_TEST_DATABASE_URL):
//   scripts/with-postgres build/bench/cloud_bench
// VELMORA_PG_DURABLE=1 keeps fsync on for commit costs as in production;
// VELMORA_BENCH_SECONDS shortens the concurrent run (default 30);
// VELMORA_CLOUD_BINARY overrides the server path (default ../velmora-cloud
// beside this program's folder).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kKey[] = "vk_bench_publishable_key";

// A keep-alive HTTP/1.1 connection, as the app's client keeps one.
class Connection {
 public:
  explicit Connection(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
    int one = 1;
    // Turns off Nagle's algorithm: otherwise the tail of a request could wait for the
    // acknowledgement of earlier bytes, and that wait would be counted as server latency.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Connection() { close(fd_); }

  // Returns the status; the body lands in `body`.
  int Request(const std::string& method, const std::string& target, const std::string& token,
              const std::string& payload, std::string& body) {
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: bench\r\napikey: " + kKey + "\r\n";
    if (!token.empty()) req += "Authorization: Bearer " + token + "\r\n";
    req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n";
    req += payload;
    // send may take only part of a large payload, so the loop goes on from the first unsent byte.
    // With MSG_NOSIGNAL a closed peer gives an error, which throws here, rather than a SIGPIPE
    // that would end the whole process.
    for (size_t sent = 0; sent < req.size();) {
      ssize_t n = send(fd_, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send");
      sent += static_cast<size_t>(n);
    }
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) Fill();
    // Skips the nine characters of "HTTP/1.1 "; atoi then stops at the next space, so "HTTP/1.1
    // 200 OK" gives 200.
    int status = std::atoi(buffer_.c_str() + 9);
    size_t length = 0;
    std::string head = buffer_.substr(0, head_end);
    // Header names are case-insensitive, so the search runs on a lowercased copy of the head; the
    // body in buffer_ stays as received.
    for (char& c : head) c = static_cast<char>(std::tolower(c));
    // "content-length:" is 15 characters long, and stoul skips the space after it. Without the
    // header the length stays 0 and the body comes back empty.
    if (auto at = head.find("content-length:"); at != std::string::npos) length = std::stoul(head.substr(at + 15));
    while (buffer_.size() < head_end + 4 + length) Fill();
    body = buffer_.substr(head_end + 4, length);
    // Drops exactly one response, head and body, so that the next Request on this connection
    // starts parsing at its own status line.
    buffer_.erase(0, head_end + 4 + length);
    return status;
  }

 private:
  // Blocks until some bytes arrive and appends them, however few. A return of 0 means the peer
  // closed the connection; as a response is still incomplete whenever this is called, that throws
  // like an error.
  void Fill() {
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) throw std::runtime_error("connection closed");
    buffer_.append(buf, static_cast<size_t>(n));
  }
  int fd_;
  // Bytes received but not yet consumed by a response; kept between calls because recv doesn't
  // respect message borders.
  std::string buffer_;
};

// Runs the server as a child process for the lifetime of the object. The constructor returns once
// the child has printed its address, so port() can be used right after.
class Server {
 public:
  Server() {
    const char* url = std::getenv("VELMORA_TEST_DATABASE_URL");
    if (!url) throw std::runtime_error("VELMORA_TEST_DATABASE_URL is not set: run under scripts/with-postgres");
    // Going up twice from /x/build/bench/cloud_bench gives /x/build, hence /x/build/velmora-cloud.
    std::string binary = std::getenv("VELMORA_CLOUD_BINARY")
                             ? std::getenv("VELMORA_CLOUD_BINARY")
                             : (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                "velmora-cloud")
                                   .string();
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Has the kernel kill the child if the benchmark dies without running the destructor, so
      // that no server is left behind.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      // Port 0 lets the kernel choose a free port; the parent learns the number from the child's
      // standard output, which now leads into the pipe.
      execl(binary.c_str(), binary.c_str(), "--database-url", url, "--listen", "127.0.0.1:0", "--publishable-key",
            kKey, static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit skips the exit handlers and static destructors
      // inherited from the parent.
      _exit(127);
    }
    // The parent must give up its write end: otherwise read would never see end of file after a
    // child that exits early, and the loop below would hang.
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while (text.find('\n') == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, n);
    close(out[0]);
    auto at = text.find("127.0.0.1:");
    if (at == std::string::npos) throw std::runtime_error("velmora-cloud did not start (" + binary + ")");
    port_ = static_cast<uint16_t>(std::atoi(text.c_str() + at + 10));
  }
  ~Server() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  uint16_t port() const { return port_; }

  // A new account; its access token.
  std::string SignUp(const std::string& label) {
    // Process id and counter together keep the addresses distinct, both within a run and between
    // runs on one database.
    static std::atomic<int> n{0};
    Connection c(port_);
    std::string body;
    nlohmann::json creds = {{"email", label + std::to_string(getpid()) + "." + std::to_string(n++) + "@bench.example"},
                            {"password", "bench-password"}};
    if (c.Request("POST", "/auth/v1/signup", "", creds.dump(), body) != 200)
      throw std::runtime_error("sign-up failed: " + body);
    return nlohmann::json::parse(body)["session"]["access_token"];
  }

 private:
  pid_t pid_;
  uint16_t port_ = 0;
};

// Started at the first call and shared by both benchmarks; its destructor stops the child at
// program exit.
Server& SharedServer() {
  static Server server;
  return server;
}

// Task rows shaped like the app's pushes, with ids made from `prefix`.
std::string TaskRows(const std::string& prefix, int count, int64_t updated_at, int id_offset) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    // Forty consecutive ids share a project: with offset 30, row 9 is task 39 in project-0 and row
    // 10 is task 40 in project-1.
    rows.push_back({{"id", prefix + "-task-" + std::to_string(id_offset + i)},
                    {"project_id", "project-" + std::to_string((id_offset + i) / 40)},
                    {"text", "Draft the quarterly report section " + std::to_string(i)},
                    {"mark_id", "mark-" + std::to_string(i)},
                    {"status", "in_progress"},
                    {"priority", "medium"},
                    {"due_date", 1734000000000 + i},
                    {"due_has_time", false},
                    {"created_at", 1733000000000},
                    {"completed_at", nullptr},
                    {"updated_at", updated_at},
                    {"deleted_at", nullptr}});
  }
  return rows.dump();
}

// Nearest rank on a sorted copy. For 200 values and p = 0.95 the index is 0.95 * 199 + 0.5 =
// 189.55, cut to 189. An empty input gives 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

void BM_Upsert1000Rows(benchmark::State& state) {
  Server& server = SharedServer();
  std::string token = server.SignUp("upsert");
  Connection conn(server.port());
  std::vector<double> ms;
  int64_t t = 1;
  std::string body;
  for (auto _ : state) {
    // Building the JSON is the client's work and is kept out of the measured time.
    state.PauseTiming();
    std::string rows = TaskRows("upsert", 1000, t++, 0);  // every round updates the same 1,000 rows
    state.ResumeTiming();
    auto start = Clock::now();
    if (conn.Request("POST", "/rest/v1/tasks/upsert", token, rows, body) != 200) {
      state.SkipWithError(("upsert failed: " + body).c_str());
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["p50_ms"] = Percentile(ms, 0.50);
  state.counters["p95_ms"] = Percentile(ms, 0.95);
  state.SetItemsProcessed(state.iterations() * 1000);
}
// Real time is needed because the work happens in another process, whose CPU time the library
// doesn't see.
BENCHMARK(BM_Upsert1000Rows)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// 32 clients, each its own user and connection, pushing 10-row batches back
// to back, as after a burst of edits on 32 devices.
void BM_ConcurrentPush(benchmark::State& state) {
  Server& server = SharedServer();
  const int clients = static_cast<int>(state.range(0));
  const char* seconds_text = std::getenv("VELMORA_BENCH_SECONDS");
  const double seconds = seconds_text ? std::atof(seconds_text) : 30.0;
  std::vector<std::string> tokens;
  for (int i = 0; i < clients; ++i) tokens.push_back(server.SignUp("push"));
  for (auto _ : state) {
    // Each thread appends only to its own inner vector and the outer one isn't resized, so no lock
    // is needed.
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<int> failures{0};
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
      // c is captured by value since the loop goes on changing it; the rest can be references
      // because the threads are joined before those objects end.
      threads.emplace_back([&, c] {
        Connection conn(server.port());
        std::string body;
        for (int64_t round = 1; Clock::now() < deadline; ++round) {
          // The offset cycles through 50 batches: round 1 sends ids 10 to 19, round 50 ids 0 to 9,
          // round 51 ids 10 to 19 again. Each client thus touches 500 rows, and later rounds send
          // them again with a higher updated_at.
          std::string rows = TaskRows("client" + std::to_string(c), 10, round, static_cast<int>(round % 50) * 10);
          auto start = Clock::now();
          if (conn.Request("POST", "/rest/v1/tasks/upsert", tokens[c], rows, body) != 200) ++failures;
          latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
      });
    }
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["rows_per_s"] = static_cast<double>(all.size()) * 10 / seconds;
    state.counters["p50_ms"] = Percentile(all, 0.50);
    state.counters["p99_ms"] = Percentile(all, 0.99);
    state.counters["failures"] = failures.load();
  }
}
// One iteration is enough, as it already runs for the whole configured time; Arg(32) is the client
// count read through state.range(0).
BENCHMARK(BM_ConcurrentPush)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
