// Two app cores on two data directories, signed in to one account through
// one velmora-cloud on a fresh PostgreSQL database.
#include <algorithm>
#include <future>

#include <gtest/gtest.h>

#include "app/db/rows.h"
#include "app/sync/data_url.h"
#include "tests/db/database_test_support.h"
#include "tests/sync/cloud_fixture.h"
#include "tests/sync/sync_device.h"

namespace velmora::sync::testing {
namespace {

using store::testing::TempDir;

class CloudSyncTest : public ::testing::Test {
 protected:
  // The server needs the database's URL, so the database comes first. A skip or a failed ASSERT
  // here keeps the test body from running, but TearDown() still runs and must cope with members
  // that were never set.
  void SetUp() override {
    const std::string cluster = clusterUrlOrSkip();
    if (cluster.empty()) GTEST_SKIP() << "VELMORA_TEST_DATABASE_URL is not set";
    database_ = std::make_unique<TestDatabase>(cluster);
    ASSERT_TRUE(database_->ok()) << "cannot create a database in " << cluster;
    server_ = std::make_unique<CloudServer>(database_->url());
    ASSERT_TRUE(server_->start());
  }
  // Takes things down in reverse order of use: the devices go while their server still answers,
  // the server process is killed next, and its database is dropped last. The directories in dirs_
  // outlive the devices and go with the fixture itself.
  void TearDown() override {
    devices_.clear();
    server_.reset();
    database_.reset();
  }

  // Each call makes a new directory, so no two devices share local data. The returned reference
  // stays valid when more devices are added, because the vector holds pointers and growing it does
  // not move the Device objects.
  Device& device(bool realtime = true) {
    dirs_.push_back(std::make_unique<TempDir>());
    devices_.push_back(std::make_unique<Device>(dirs_.back()->path(), server_->config(), realtime));
    return *devices_.back();
  }
  // Two devices signed in to one new account, both through their first sync.
  std::pair<Device*, Device*> pair(bool realtime = true) {
    Device& a = device(realtime);
    Device& b = device(realtime);
    // The sign-up and first sync of a finish before b signs in, since b needs the account to
    // exist. The checks are EXPECT and not ASSERT because an ASSERT can't be used in a function
    // that returns a value.
    a.signUp(kEmail, kPassword);
    EXPECT_EQ(a.account().status, AccountStatus::kSignedIn);
    EXPECT_TRUE(a.waitUntilSynced());
    b.signIn(kEmail, kPassword);
    EXPECT_EQ(b.account().status, AccountStatus::kSignedIn);
    EXPECT_TRUE(b.waitUntilSynced());
    return {&a, &b};
  }
  // Waits for `pred` on `on`, moving every device's clock.
  bool until(Device& on, const std::function<bool()>& pred, int seconds = 30) {
    // The limit is counted in real seconds, while the devices live on their own clocks. Each
    // failed poll sleeps 20 ms and moves those clocks by 50 ms, so a push that is due 1500 ms
    // after a change needs about 30 polls, or some 0.6 s. Without the tick, timers on those clocks
    // would not come due.
    return eventually([&] { return on.call(pred); },
                      [&] {
                        for (auto& d : devices_) d->clock().advance(50);
                      },
                      seconds);
  }

  static const store::Project* named(const std::vector<store::Project>& list, const std::string& name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const store::Project& p) { return p.name == name; });
    return it == list.end() ? nullptr : &*it;
  }

  static constexpr const char* kEmail = "someone@example.com";
  static constexpr const char* kPassword = "correct horse";
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<CloudServer> server_;
  std::vector<std::unique_ptr<TempDir>> dirs_;
  std::vector<std::unique_ptr<Device>> devices_;
};

TEST_F(CloudSyncTest, AChangeOnOneDeviceAppearsOnTheOtherThroughRealtime) {
  auto [a, b] = pair();
  const std::string projectId = a->call([&] { return a->store().addProject("Alpha"); });
  a->call([&] { a->store().addTask(projectId, "task-1", "Write the brief", "mark-1"); });
  // Waits for the project and the task together, as they are rows of different tables and one may
  // show up before the other.
  ASSERT_TRUE(until(*b, [&] {
    const store::Project* p = b->store().findProject(projectId);
    return p && p->name == "Alpha" && p->findTask("task-1");
  })) << "the project and its task reached the other device";

  // A remote task deletion, then a remote trashing.
  a->call([&] { a->store().deleteTask(projectId, "task-1"); });
  ASSERT_TRUE(until(*b, [&] {
    const store::Project* p = b->store().findProject(projectId);
    return p && !p->findTask("task-1");
  }));
  // Looks in b's database as well as its store: the task's row itself must be gone, not just
  // hidden from the project.
  EXPECT_FALSE(b->storedRow(store::Table::kTasks, "task-1"));
  a->call([&] { a->store().deleteProject(projectId); });
  // A deleted project is expected to move to the trash and not to vanish, so it must be found
  // there and, just below, no longer among the live ones.
  ASSERT_TRUE(until(*b, [&] { return b->store().findTrashedProject(projectId) != nullptr; }));
  EXPECT_EQ(b->call([&] { return b->store().findProject(projectId); }), nullptr);
  EXPECT_EQ(b->syncState().status, SyncStatus::kIdle);
}

TEST_F(CloudSyncTest, MergeRuleBetweenAPendingLocalChangeAndAPulledRow) {
  auto [a, b] = pair(/*realtime=*/false);
  // Pushes and pulls run only when the test says, so each case is exact.
  for (Device* d : {a, b}) d->call([d] { d->database().setOutboxNotifier({}); });
  const std::string projectId = a->call([&] { return a->store().addProject("Shared"); });
  a->call([&] { a->store().addTask(projectId, "t", "first", "m"); });
  ASSERT_TRUE(a->pushNow().ok());
  ASSERT_TRUE(b->runSync().ok());
  ASSERT_TRUE(b->call([&] { return b->store().findProject(projectId) != nullptr; }));

  // The later change wins, and on a tie the device that pulls keeps its own. With A's change at
  // time T, B's at T+10 or T keeps the text "B", while B's at T-10 gives way to "A".
  struct Case {
    int64_t localOffsetMs;  // B's change relative to A's
    const char* winner;
  } cases[] = {{+10, "B"}, {0, "B"}, {-10, "A"}};
  int64_t base = a->clock().nowMs() + 10'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.localOffsetMs);
    // Each case starts 10 s after the one before, far more than the 10 ms offsets. So even B's
    // change at base-10 is newer than everything left by the previous case, and only the two edits
    // of this case compete.
    base += 10'000;
    a->clock().set(base);
    b->clock().set(base + c.localOffsetMs);
    store::TaskPatch fromB;
    fromB.text = "B";
    b->call([&] { b->store().updateTaskDetails(projectId, "t", fromB); });
    store::TaskPatch fromA;
    fromA.text = "A";
    a->call([&] { a->store().updateTaskDetails(projectId, "t", fromA); });
    ASSERT_TRUE(a->pushNow().ok());
    // Only A has pushed. B's edit must still be waiting in its outbox, or the pull below would
    // have no pending change to merge with.
    ASSERT_TRUE(b->outboxEntry("tasks", "t"));

    // A pull alone, not a whole run, so that the merge result and the outbox entry can be seen
    // before B sends anything.
    ASSERT_TRUE(b->pull().ok());
    const std::string text = b->call([&] { return b->store().findProject(projectId)->findTask("t")->text; });
    EXPECT_EQ(text, c.winner);
    EXPECT_EQ(b->outboxEntry("tasks", "t").has_value(), std::string(c.winner) == "B")
        << "a winning remote row drops the pending entry";
    // Converge before the next case.
    ASSERT_TRUE(b->runSync().ok());
    ASSERT_TRUE(a->runSync().ok());
  }
}

TEST_F(CloudSyncTest, APictureTravelsThroughTheBucket) {
  auto [a, b] = pair();
  // The length of 16 is given because the bytes contain two NULs: 8 bytes of signature, 2 NULs and
  // 6 letters. Without it the string would end after the first 8. The same 16 is the size expected
  // in the server's row below.
  const std::string dataUrl = "data:image/png;base64," + encodeBase64(std::string("\x89PNG\r\n\x1a\n\0\0pixels", 16));
  const std::string hash = a->call([&] { return a->images().storeImage(dataUrl); });
  // Calls eventually() directly, since until() would run the predicate inside call(), and
  // storedRow() is used outside call() throughout these tests.
  ASSERT_TRUE(eventually([&] { return b->storedRow(store::Table::kImages, hash).has_value(); },
                         [&] {
                           a->clock().advance(50);
                           b->clock().advance(50);
                         }));
  // The receiving device must end up with the very same data URL, put together again from what the
  // server keeps apart.
  EXPECT_EQ(b->storedRow(store::Table::kImages, hash)->at("data"), dataUrl);

  // The server keeps the bytes in the bucket, not the data URL in the row.
  BackendHttp http(server_->config());
  HttpBackendApi api(http, a->sync().session());
  auto rows = api.selectRows("images", 0);
  ASSERT_TRUE(rows.ok()) << rows.message();
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_TRUE(rows.value()[0]["data"].is_null());
  EXPECT_EQ(rows.value()[0]["content_type"], "image/png");
  EXPECT_EQ(rows.value()[0]["size"], 16);
}

TEST_F(CloudSyncTest, ADeviceThatWasOfflinePushesItsOutboxWhenBack) {
  auto [a, b] = pair();
  // Only the process goes away. The database stays, so the account and its rows are there again
  // when the server comes back.
  server_->stop();
  const std::string projectId = b->call([&] { return b->store().addProject("Written offline"); });
  EXPECT_FALSE(b->pushNow().ok());
  EXPECT_FALSE(b->runSync().ok());
  EXPECT_EQ(b->syncState().status, SyncStatus::kError);
  // With the server gone but the device still counted as online, the failed run shows as an error;
  // only being told that it is offline changes the state to kOffline.
  b->call([&] { b->sync().engine().setOnline(false); });
  EXPECT_EQ(b->syncState().status, SyncStatus::kOffline);
  EXPECT_TRUE(b->outboxEntry("projects", projectId)) << "the outbox keeps every change";

  // The server listens on the port it got the first time, so the address in each device's
  // configuration is still right.
  ASSERT_TRUE(server_->start());
  b->call([&] { b->sync().engine().setOnline(true); });  // runs a sync
  ASSERT_TRUE(b->waitFor([&] { return b->sync().status().state().status == SyncStatus::kIdle; }));
  EXPECT_EQ(b->outboxSize(), 0u);
  // Asks for a run on a directly, so the check does not depend on a realtime message arriving
  // after the restart.
  ASSERT_TRUE(a->runSync().ok());
  EXPECT_TRUE(a->call([&] { return a->store().findProject(projectId) != nullptr; }));
}

TEST_F(CloudSyncTest, BootstrapOfADeviceThatHoldsDataLeavesBothSetsOnBothSides) {
  auto [a, b] = pair();
  const std::string fromAccount = a->call([&] { return a->store().addProject("From the account"); });
  ASSERT_TRUE(a->pushNow().ok());

  Device& c = device();
  // Made before this device has signed in to any account, so the first sync after signing in has
  // to carry it up along with fetching the account's own project.
  const std::string fromDevice = c.call([&] { return c.store().addProject("Already on the device"); });
  c.flush();
  c.signIn(kEmail, kPassword);
  ASSERT_TRUE(c.waitUntilSynced());
  EXPECT_TRUE(c.call([&] { return c.store().findProject(fromAccount) != nullptr; }));
  EXPECT_TRUE(c.call([&] { return c.store().findProject(fromDevice) != nullptr; }));
  ASSERT_TRUE(until(*a, [&] { return a->store().findProject(fromDevice) != nullptr; }));
  EXPECT_TRUE(a->call([&] { return a->store().findProject(fromAccount) != nullptr; }));
}

TEST_F(CloudSyncTest, TwoAccountsWithTheDemoProjectsSyncSideBySideWithoutSeeingEachOther) {
  // Every install seeds the same demo ids, so both accounts hold proj-ws, ws-t1, ….
  struct Account {
    const char* email;
    const char* name;
    Device* device = nullptr;
  } accounts[] = {{"first@example.com", "First's plan"}, {"second@example.com", "Second's plan"}};
  for (auto& a : accounts) {
    a.device = &device(/*realtime=*/false);
    a.device->call([&] { a.device->store().initSeedData(); });
    a.device->flush();
    a.device->signUp(a.email, kPassword);
    ASSERT_TRUE(a.device->waitUntilSynced()) << a.email;
    EXPECT_EQ(a.device->syncState().status, SyncStatus::kIdle) << a.email << ": " << a.device->syncState().lastError.value_or("");
  }
  // Both accounts write the same id before either is checked in the next loop. If they shared one
  // row, the second rename would replace the first, and the first account's later run would bring
  // back "Second's plan".
  for (auto& a : accounts) {
    a.device->call([&] { a.device->store().renameProject("proj-ws", a.name); });
    a.device->flush();
    Status s = a.device->runSync();
    ASSERT_TRUE(s.ok()) << a.email << ": " << s.message();
    EXPECT_EQ(a.device->outboxSize(), 0u) << a.email;
  }
  for (auto& a : accounts) {
    ASSERT_TRUE(a.device->runSync().ok());
    EXPECT_EQ(a.device->call([&] { return a.device->store().findProject("proj-ws")->name; }), a.name);
    // The backend holds each account's own seven projects.
    HttpBackendApi api(a.device->sync().session().http(), a.device->sync().session());
    auto rows = api.selectRows("projects", 0);
    ASSERT_TRUE(rows.ok()) << rows.message();
    // Rows leaking from the other account would show up in these counts: 14 projects instead of 7,
    // and 56 tasks instead of 28.
    EXPECT_EQ(rows.value().size(), 7u) << a.email;
    for (const Json& row : rows.value()) EXPECT_EQ(row["user_id"], a.device->account().userId.value()) << a.email;
    auto tasks = api.selectRows("tasks", 0);
    ASSERT_TRUE(tasks.ok());
    EXPECT_EQ(tasks.value().size(), 28u) << a.email;
  }
  // A new device of the first account gets the first account's plan only.
  Device& fresh = device(false);
  // This device is not seeded, so its "proj-ws" can only have come from the server.
  fresh.signIn(accounts[0].email, kPassword);
  ASSERT_TRUE(fresh.waitUntilSynced());
  EXPECT_EQ(fresh.call([&] { return fresh.store().findProject("proj-ws")->name; }), accounts[0].name);
}

TEST_F(CloudSyncTest, RowsTheBackendRefusesAreSetAsideAndTheRestOfTheRunGoesOn) {
  auto [a, b] = pair(/*realtime=*/false);
  for (Device* d : {a, b}) d->call([d] { d->database().setOutboxNotifier({}); });
  // B's project is on the server before A's run, so that A has something to pull. It shows later
  // that refused rows in the push do not keep the pull from happening.
  const std::string fromB = b->call([&] { return b->store().addProject("Written on B"); });
  ASSERT_TRUE(b->pushNow().ok());

  // A picture over the bucket's 20 MB, and a task whose due date an import
  // left as text: neither can ever be stored as it is.
  const std::string bigPicture = "data:image/png;base64," + encodeBase64(std::string(21 << 20, '\x7f'));
  // The picture is 21 * 2^20 = 22,020,096 bytes, over the limit even if that is read as 20 * 2^20
  // = 20,971,520. The limit concerns the decoded bytes; the base64 text is a third longer still.
  const std::string hash = a->call([&] { return a->images().storeImage(bigPicture); });
  const std::string projectId = a->call([&] { return a->store().addProject("Holds the odd task"); });
  a->call([&] { a->store().addTask(projectId, "odd", "Call the printer", "odd-mark"); });
  a->flush();
  ASSERT_TRUE(a->waitFor([&] { return true; }));
  Json odd = *a->storedRow(store::Table::kTasks, "odd");
  odd["dueDate"] = "next Tuesday";
  std::promise<void> written;
  // Writes the row straight into the table, past the store, so the store's own copy of the task
  // does not get the text date. The outbox entry is queued by hand afterwards, and the wait in
  // between makes sure the odd row is written before that.
  a->database().run([odd](store::Database& db) { return store::putRow(db, store::Table::kTasks, odd); },
                    [&](const Status&) { written.set_value(); });
  written.get_future().wait();
  const int64_t oddAt = a->clock().nowMs();
  std::promise<void> queued;
  a->database().enqueueOutbox({"tasks", "odd", store::OutboxOp::kUpsert, oddAt}, [&](const Status&) { queued.set_value(); });
  queued.get_future().wait();
  // Added after the two bad records, so it reaches B only if the push carries on past them.
  const std::string fine = a->call([&] { return a->store().addProject("Goes through"); });

  Status s = a->runSync();
  ASSERT_TRUE(s.ok()) << s.message();
  SyncState state = a->syncState();
  EXPECT_EQ(state.status, SyncStatus::kIdle);
  EXPECT_EQ(state.setAsideCount, 2u);
  std::vector<std::string> names;
  for (const auto& n : state.setAside) names.push_back(n.table + ":" + n.name);
  // Sorted because the order of the list is not part of what is tested. The picture has no name to
  // show, hence "images:" with nothing after the colon.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"images:", "tasks:Call the printer"}));
  EXPECT_EQ(a->outboxSize(), 0u) << "set aside, not retried on every run";
  EXPECT_TRUE(a->storedRow(store::Table::kImages, hash)) << "kept locally";
  EXPECT_TRUE(a->call([&] { return a->store().findProject(fromB) != nullptr; })) << "the pull went on";
  ASSERT_TRUE(b->runSync().ok());
  EXPECT_TRUE(b->call([&] { return b->store().findProject(fine) != nullptr; })) << "the rest of the push went on";
  EXPECT_TRUE(b->call([&] { return b->store().findProject(projectId) != nullptr; }));
  EXPECT_FALSE(b->storedRow(store::Table::kTasks, "odd"));
  EXPECT_EQ(a->syncState().toJson()["setAside"]["count"], 2);

  // Nothing is sent again until the record changes; then it goes.
  ASSERT_TRUE(a->runSync().ok());
  EXPECT_EQ(a->syncState().setAsideCount, 2u);
  store::TaskPatch patch;
  patch.text = "Call the printer on Tuesday";
  // The edit goes through the store, whose task never had the text date. That gives the set-aside
  // record a new change, and this time the backend is expected to take it, leaving a count of 1.
  a->call([&] { a->store().updateTaskDetails(projectId, "odd", patch); });
  a->flush();
  ASSERT_TRUE(a->waitFor([&] { return true; }));
  s = a->runSync();
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(a->syncState().setAsideCount, 1u) << "only the picture is left";
  ASSERT_TRUE(b->runSync().ok());
  // If the row is missing, value_or() yields a null Json and the comparison fails normally, where
  // reading an empty optional would be undefined.
  EXPECT_EQ(b->storedRow(store::Table::kTasks, "odd").value_or(Json())["text"], "Call the printer on Tuesday");

  // Signing out forgets what was set aside.
  std::promise<void> out;
  a->call([&] { a->sync().account().doSignOut([&] { out.set_value(); }); });
  // The wait is outside call(), so the device is free to finish signing out and run the callback
  // that sets the promise.
  out.get_future().wait();
  EXPECT_EQ(a->syncState().setAsideCount, 0u);
}

TEST_F(CloudSyncTest, APullInSmallPagesMissesNoRowThatSharesATime) {
  auto [a, b] = pair(/*realtime=*/false);
  for (Device* d : {a, b}) d->call([d] { d->database().setOutboxNotifier({}); });
  // Twelve tasks changed at one instant, as a mass edit or a bootstrap makes them.
  const std::string projectId = a->call([&] { return a->store().addProject("Many at once"); });
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) ids.push_back("t" + std::to_string(i));
  // All twelve are added in one call with no clock step in between, so their rows carry the same
  // time.
  a->call([&] {
    for (const auto& id : ids) a->store().addTask(projectId, id, "Task " + id, "m" + id);
  });
  a->flush();
  ASSERT_TRUE(a->pushNow().ok());

  SyncLimits small;
  // Twelve rows in pages of 5 arrive as 5, 5 and 2, so both page breaks fall between rows of equal
  // time. A pull that went on only from times later than the last row's would stop after the first
  // 5.
  small.rowsPerPage = 5;
  small.projectsPerPage = 1;
  b->sync().engine().runner().setLimits(small);
  ASSERT_TRUE(b->runSync().ok());
  for (const auto& id : ids) EXPECT_TRUE(b->storedRow(store::Table::kTasks, id)) << id;
  EXPECT_EQ(b->call([&] { return b->store().findProject(projectId)->tasks.size(); }), ids.size());
}

TEST_F(CloudSyncTest, AccountErrorsAndSignOut) {
  Device& a = device();
  a.signUp(kEmail, kPassword);
  ASSERT_EQ(a.account().status, AccountStatus::kSignedIn);

  Device& b = device();
  // Each case has one reason to be refused: a wrong password for an existing account, a right
  // password for an address already taken, and a five-character password for an unused address.
  struct Case {
    bool signUp;
    const char* email;
    const char* password;
    AccountError expected;
  } cases[] = {
      {false, kEmail, "wrong password", AccountError::kInvalidCredentials},
      {true, kEmail, kPassword, AccountError::kEmailInUse},
      {true, "new@example.com", "12345", AccountError::kWeakPassword},
  };
  for (const auto& c : cases) {
    c.signUp ? b.signUp(c.email, c.password) : b.signIn(c.email, c.password);
    AccountState s = b.account();
    EXPECT_EQ(s.status, AccountStatus::kSignedOut) << c.email;
    EXPECT_EQ(s.lastError, c.expected) << c.email;
    // Clears the error between cases, so the next one can't pass on an error left over from this
    // one.
    b.call([&] { b.sync().account().clearError(); });
    EXPECT_FALSE(b.account().lastError);
  }

  // The saved session signs in again after a restart, and signing out forgets it.
  ASSERT_TRUE(std::filesystem::exists(a.dir() + "/session.json"));
  std::promise<void> out;
  a.call([&] { a.sync().account().doSignOut([&] { out.set_value(); }); });
  out.get_future().wait();
  EXPECT_EQ(a.account().status, AccountStatus::kSignedOut);
  // The file was seen to exist before signing out, so its absence now is the work of the sign-out.
  EXPECT_FALSE(std::filesystem::exists(a.dir() + "/session.json"));
}

}  // namespace
}  // namespace velmora::sync::testing
