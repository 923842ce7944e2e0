// A process killed with SIGKILL in the middle of a burst of writes: the file
// must open afterwards and hold every write that had reported success. The
// writes commit in groups, and some of them are refused by the file (a
// trigger), so a group holds failing operations between good ones: those
// report failure and are absent, their neighbours are kept.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::TempDir;

// Child: writes without waiting, up to 64 in flight, and reports each
// acknowledged write as "<kind> <n>\n" on `fd`. Never returns.
[[noreturn]] void writeBurst(const std::string& path, int fd, int round) {
  StoreDatabaseOptions options;
  options.path = path;
  options.executor = inlineExecutor();
  options.warn = [](const std::string&) {};
  StoreDatabase store(std::move(options));
  auto& repo = store.getRepository();
  std::atomic<int> inFlight{0};
  auto ack = [fd, &inFlight](std::string line) {
    return [fd, line = std::move(line), &inFlight](const Status& s) {
      std::string out = (s.ok() ? line : "F " + line) + "\n";
      if (::write(fd, out.data(), out.size()) < 0) ::_exit(5);
      --inFlight;
    };
  };
  const std::string project = "p" + std::to_string(round);
  ++inFlight;
  repo.upsertProject(testing::makeProject(project, 1), ack("P 0"));
  // A document big enough that a write spans several pages.
  std::string filler(20000, 'x');
  for (int i = 1;; ++i) {
    while (inFlight.load() >= 64) std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++inFlight;
    const std::string n = std::to_string(round * 1000000 + i);
    switch (i % 3) {
      case 0:
        repo.upsertTask(project, testing::makeTask("t" + n, i), ack("T " + n));
        break;
      case 1:
        repo.setMeta("k" + n, i, ack("M " + n));
        break;
      default:
        repo.updateProjectContent(project, Json{{"type", "doc"}, {"n", i}, {"fill", filler}}, i,
                                  ack("C " + project + " " + std::to_string(i)));
        break;
    }
  }
}

// Task ids the file refuses to store.
bool refused(const std::string& taskId) { return taskId.back() == '7'; }

struct Acks {
  std::set<std::string> tasks, meta, failedTasks;
  std::map<std::string, int64_t> content;  // project -> highest acknowledged n
  size_t count = 0;
  void add(const std::string& line) {
    std::istringstream in(line);
    std::string kind, a, b;
    in >> kind >> a >> b;
    if (kind == "F") {
      if (a == "T") failedTasks.insert("t" + b);
      return;
    }
    ++count;
    if (kind == "T") tasks.insert("t" + a);
    if (kind == "M") meta.insert("k" + a);
    if (kind == "C") content[a] = std::max<int64_t>(content[a], std::stoll(b));
  }
};

TEST(DatabaseCrash, KilledMidBurstKeepsEveryAcknowledgedWrite) {
  TempDir dir;
  {
    auto store = testing::openStore(dir.db());
    testing::mustLoad(*store);
  }
  testing::RawDb(dir.db()).exec("CREATE TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.id LIKE '%7' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  std::mt19937 rng(std::random_device{}());
  Acks acks;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      writeBurst(dir.db(), fds[1], round);
    }
    ::close(fds[1]);
    // Let it acknowledge a random number of writes, then kill it at once.
    const size_t killAfter = acks.count + std::uniform_int_distribution<size_t>(20, 200)(rng);
    std::string buffer;
    char chunk[4096];
    bool killed = false;
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) {
      buffer.append(chunk, static_cast<size_t>(n));
      for (size_t eol; (eol = buffer.find('\n')) != std::string::npos;) {
        acks.add(buffer.substr(0, eol));
        buffer.erase(0, eol + 1);
      }
      if (!killed && acks.count >= killAfter) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = testing::openStore(dir.db());
    LoadedData loaded = testing::mustLoad(*store);
    std::set<std::string> tasks;
    std::map<std::string, int64_t> content;
    for (const Project& p : loaded.projects) {
      for (const Task& t : p.tasks) tasks.insert(t.id);
      if (p.content.contains("n")) content[p.id] = p.content["n"].get<int64_t>();
    }
    for (const auto& id : acks.tasks) EXPECT_TRUE(tasks.count(id)) << "lost task " << id;
    for (const auto& id : acks.failedTasks) EXPECT_TRUE(refused(id) && !tasks.count(id)) << "task " << id;
    for (const auto& id : tasks) EXPECT_FALSE(refused(id)) << "refused task stored " << id;
    for (const auto& [project, n] : acks.content) EXPECT_GE(content[project], n) << project;
    auto rows = testing::awaitResult<DatabaseRows>([&](auto d) { store->getRepository().exportRows(d); });
    ASSERT_TRUE(rows.ok());
    std::set<std::string> metaKeys;
    for (const Json& m : rows.value().meta) metaKeys.insert(m["key"].get<std::string>());
    for (const auto& key : acks.meta) EXPECT_TRUE(metaKeys.count(key)) << "lost meta " << key;
  }
  EXPECT_GT(acks.count, 80u);
  EXPECT_GT(acks.failedTasks.size(), 0u);
}

}  // namespace
}  // namespace velmora::store
