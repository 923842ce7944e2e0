// Round trips through the MCP bridge as the adapter makes them: its HTTP
// client on one keep-alive connection -> the bridge's server thread -> the
// core loop -> the executor -> mcp_respond -> the response. 1,000 calls of
// list_projects and 1,000 of get_project (rotating over the projects), on a
// small store (the demo projects) and on the shared 10,000-project dataset.
//
// Counters: p50_ms, p99_ms, max_ms, and stalls_over_35ms — a call that paid
// a delayed-ACK stall (about 40 ms) would show there.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/ai/tool_calls.h"
#include "app/ai/tool_executor.h"
#include "app/core/clock.h"
#include "app/core/command_registry.h"
#include "app/core/event_loop.h"
#include "app/documents/search_service.h"
#include "app/db/data_dir.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "bench/dataset.h"
#include "mcp-server/http_client.h"
#include "src/mcp_bridge/mcp_commands.h"

namespace velmora::ai {
namespace {

constexpr int kCalls = 1000;
constexpr const char* kToken = "bench-token";

// A running core loop with a hydrated store and the bridge serving it.
struct Session {
  std::string dir;
  core::SystemClock clock;
  core::EventLoop loop{clock};
  std::unique_ptr<store::StoreDatabase> db;
  std::unique_ptr<store::ProjectStore> store;
  std::unique_ptr<documents::SearchService> search;
  std::unique_ptr<ToolExecutor> executor;
  core::CommandRegistry registry;
  std::unique_ptr<mcp_bridge::McpState> bridge;
  uint16_t port = 0;

  // `source`: a data directory to copy; empty: a fresh store with the demo projects.
  explicit Session(const std::string& source) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-mcp-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    if (!source.empty()) std::filesystem::copy_file(store::databasePath(source), store::databasePath(dir));
    loop.start();
    store::StoreDatabaseOptions options;
    options.path = store::databasePath(dir);
    options.executor = store::loopExecutor(loop);
    db = std::make_unique<store::StoreDatabase>(std::move(options));
    store::ProjectStoreOptions so;
    so.loop = &loop;
    so.database = db.get();
    so.log = [](const std::string&) {};
    store = loop.call([&] { return std::make_unique<store::ProjectStore>(std::move(so)); });
    std::promise<void> hydrated;
    loop.post([&] {
      store->hydrate([&](const Status&) {
        if (store->state().projects.empty()) store->initSeedData();
        hydrated.set_value();
      });
    });
    hydrated.get_future().wait();
    search = std::make_unique<documents::SearchService>(
        [this] { return documents::SearchRecords{store->state().projects, store->state().folders, std::nullopt}; });
    executor = std::make_unique<ToolExecutor>(*store, *search);
    bridge = std::make_unique<mcp_bridge::McpState>();
    mcp_bridge::registerMcpCommands(registry, *bridge, nullptr);  // mcp_respond, used by answerToolCall
    if (!bridge->start(0, kToken, mcp_bridge::postToLoop(loop, [this](const mcp_bridge::McpRequest& r) {
                         answerToolCall(*executor, registry, r.requestId, r.name, r.args, nullptr);
                       })).ok()) {
      std::abort();
    }
    port = *bridge->servingPort();
  }
  ~Session() {
    bridge.reset();
    loop.call([&] { store->flushPendingWritesAndWait(); });
    loop.call([&] { store.reset(); });
    db.reset();
    loop.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::vector<std::string> projectIds() {
    return loop.call([&] {
      std::vector<std::string> ids;
      for (const store::Project& p : store->state().projects) ids.push_back(p.id);
      return ids;
    });
  }
};

void roundTrips(benchmark::State& state, const std::string& source, bool getProject) {
  Session s(source);
  const std::vector<std::string> ids = s.projectIds();
  mcp_adapter::HttpClient client(s.port, 2000, 60000);
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Authorization", std::string("Bearer ") + kToken}, {"Content-Type", "application/json"}};
  auto body = [&](int i) {
    Json call = {{"name", getProject ? "get_project" : "list_projects"}, {"args", Json::object()}};
    // A prime step spreads the calls over small and large documents alike.
    if (getProject) call["args"]["projectId"] = ids[(size_t(i) * 7919) % ids.size()];
    return call.dump();
  };
  for (auto _ : state) {
    std::vector<double> ms;
    ms.reserve(kCalls);
    size_t bytes = 0;
    for (int i = 0; i < kCalls; ++i) {
      const std::string request = body(i);
      const auto start = std::chrono::steady_clock::now();
      Result<mcp_adapter::HttpResponse> r = client.request("POST", "/mcp/tool", headers, request);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (!r.ok() || r.value().status != 200 || r.value().body.rfind(R"({"ok":true)", 0) != 0) {
        state.SkipWithError("a call failed");
        return;
      }
      bytes += r.value().body.size();
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["p50_ms"] = sorted[sorted.size() / 2];
    state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["max_ms"] = sorted.back();
    state.counters["stalls_over_35ms"] = double(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 35; }));
    state.counters["avg_response_kb"] = double(bytes) / kCalls / 1024.0;
  }
}

void BM_ListProjectsSmall(benchmark::State& state) { roundTrips(state, "", false); }
void BM_GetProjectSmall(benchmark::State& state) { roundTrips(state, "", true); }
void BM_ListProjects10k(benchmark::State& state) { roundTrips(state, bench::sharedDataset(), false); }
void BM_GetProject10k(benchmark::State& state) { roundTrips(state, bench::sharedDataset(), true); }

BENCHMARK(BM_ListProjectsSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GetProjectSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListProjects10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GetProject10k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora::ai

BENCHMARK_MAIN();
