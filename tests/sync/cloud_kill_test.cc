// A process killed with SIGKILL in the middle of a push loses nothing: the
// next run on the same data directory sends what was not acknowledged.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "app/sync/backend_api.h"
#include "tests/db/database_test_support.h"
#include "tests/sync/cloud_fixture.h"

namespace velmora::sync::testing {
namespace {

using store::testing::TempDir;

// The helper as a child process with its stdout readable line by line.
class Helper {
 public:
  explicit Helper(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const std::string binary = std::string(VELMORA_BINARY_DIR) + "/tests/sync/sync_push_helper";
    // The path goes in as argv[0] before the fork, so the child inherits a finished list and only
    // has to collect pointers into it.
    args.insert(args.begin(), binary);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      std::freopen("/dev/null", "w", stderr);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its write end by now, so once the child is gone read() returns 0 and
    // readLine() ends with what it has, possibly an empty line.
    out_ = out[0];
  }
  ~Helper() {
    kill();
    ::close(out_);
  }
  std::string readLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Reaps the child too, so it has ended when this returns. Clearing pid_ makes a second call do
  // nothing, which the destructor relies on.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Gives the exit code, or -1 when a signal ended the child. pid_ is cleared because a reaped pid
  // must not be signalled by the destructor.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(CloudKill, AProcessKilledInTheMiddleOfAPushLosesNothing) {
  const std::string cluster = clusterUrlOrSkip();
  if (cluster.empty()) GTEST_SKIP() << "VELMORA_TEST_DATABASE_URL is not set";
  TestDatabase database(cluster);
  ASSERT_TRUE(database.ok());
  CloudServer server(database.url());
  ASSERT_TRUE(server.start());
  const BackendConfig config = server.config();

  // The test watches the server through a session of its own.
  TempDir watcherDir;
  core::SystemClock clock;
  BackendHttp http(config);
  AuthSession session(http, watcherDir.path() + "/session.json", clock, [](const std::string&) {});
  HttpBackendApi api(http, session);
  auto signedUp = api.signUp("killed@example.com", "patient password");
  ASSERT_TRUE(signedUp.ok()) << signedUp.message();
  ASSERT_TRUE(signedUp.value().session);
  session.set(*signedUp.value().session);
  // A failed select counts as 0 rows, so polling simply goes on; after the kill it would fail the
  // check for more than 0.
  auto remoteCount = [&] {
    auto rows = api.selectRows("projects", 0);
    return rows.ok() ? rows.value().size() : size_t{0};
  };

  constexpr int kProjects = 400;
  TempDir dataDir;
  size_t countAtKill = 0;
  {
    Helper fill({"fill", dataDir.path(), config.url, config.key, "killed@example.com", "patient password",
                 std::to_string(kProjects)});
    ASSERT_EQ(fill.readLine(), "pushing");
    ASSERT_TRUE(eventually([&] { return remoteCount() > 0; }, [] {}, 60));
    fill.kill();
    // Counted again after the kill, since more rows may have arrived after the poll that saw the
    // first one. Only a count from 1 to 399 shows that the push was cut in the middle.
    countAtKill = remoteCount();
  }
  ASSERT_GT(countAtKill, 0u);
  ASSERT_LT(countAtKill, static_cast<size_t>(kProjects)) << "the push ended before the kill; nothing was tested";

  // Unlike the fill run, this one is given no e-mail or password, only the same data directory and
  // the backend.
  Helper resume({"resume", dataDir.path(), config.url, config.key});
  EXPECT_EQ(resume.readLine(), "done 0") << "the outbox is empty after the next run";
  EXPECT_EQ(resume.wait(), 0);

  auto rows = api.selectRows("projects", 0);
  ASSERT_TRUE(rows.ok());
  std::set<std::string> remote;
  for (const auto& r : rows.value()) remote.insert(r["id"].get<std::string>());
  auto local = store::testing::openStore(store::databasePath(dataDir.path()));
  auto loaded = store::testing::mustLoad(*local);
  // The local count is fixed at 400 first; with an empty local list the loop below would pass
  // without comparing anything. The loop then compares ids, so a matching number of other rows
  // would not do.
  ASSERT_EQ(loaded.projects.size(), static_cast<size_t>(kProjects));
  for (const auto& p : loaded.projects) EXPECT_TRUE(remote.count(p.id)) << p.name << " never reached the server";
}

}  // namespace
}  // namespace velmora::sync::testing
