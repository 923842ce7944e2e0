// The writer's group commit: operations queued together commit in one
// transaction, each still reporting its own outcome, in start order.
#include <future>
#include <mutex>

#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::RawDb;
using testing::TempDir;

class GroupCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::openStore(dir_.db(), &clock_);
    testing::mustLoad(*store_);  // creates the schema
  }
  // Holds the writer on a job of its own until release(), so that what is
  // started meanwhile is queued and taken as one group.
  void hold() {
    gate_ = std::make_shared<std::promise<void>>();
    auto running = std::make_shared<std::promise<void>>();
    store_->run([gate = gate_->get_future().share(), running](Database&) {
      running->set_value();
      gate.wait();
      return Status::Ok();
    });
    running->get_future().wait();
  }
  void release() {
    gate_->set_value();
    store_->drain();
  }
  // Starts an operation that records its outcome under `name`.
  Done record(const std::string& name) {
    return [this, name](const Status& s) {
      std::lock_guard lock(mu_);
      outcomes_.emplace_back(name, s.ok());
    };
  }
  std::vector<std::pair<std::string, bool>> outcomes() {
    std::lock_guard lock(mu_);
    return outcomes_;
  }

  TempDir dir_;
  core::VirtualClock clock_;
  std::unique_ptr<StoreDatabase> store_;
  std::shared_ptr<std::promise<void>> gate_;
  std::mutex mu_;
  std::vector<std::pair<std::string, bool>> outcomes_;
};

TEST_F(GroupCommit, AFailingOperationInTheMiddleKeepsItsNeighboursAndReportsAlone) {
  {
    RawDb raw(dir_.db());
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.id = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  auto& repo = store_->getRepository();
  repo.upsertProject(testing::makeProject("p", 1), record("project"));
  store_->drain();

  hold();
  repo.upsertTask("p", testing::makeTask("first", 1), record("first"));
  repo.setMeta("between", 1, record("meta"));
  // Two writes in one operation: the first lands, the second is refused,
  // so the whole operation must be rolled back.
  repo.upsertTasks("p", {testing::makeTask("half", 2), testing::makeTask("bad", 3)}, record("bad"));
  repo.upsertTask("p", testing::makeTask("last", 4), record("last"));
  release();

  EXPECT_EQ(outcomes(), (std::vector<std::pair<std::string, bool>>{
                            {"project", true}, {"first", true}, {"meta", true}, {"bad", false}, {"last", true}}));
  store_.reset();
  RawDb raw(dir_.db());
  EXPECT_EQ(raw.scalar("SELECT group_concat(id, ',') FROM (SELECT id FROM tasks ORDER BY id)"), "first,last");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM meta WHERE key = 'between'"), "1");
}

TEST_F(GroupCommit, QueuedWritesShareOneCommitAndALoneWriteCommitsAtOnce) {
  auto& repo = store_->getRepository();
  repo.upsertProject(testing::makeProject("p", 1));
  store_->drain();

  // One write on an idle queue is durable when it reports, without waiting
  // for company.
  std::promise<Status> alone;
  repo.upsertTask("p", testing::makeTask("alone", 1), [&](const Status& s) { alone.set_value(s); });
  ASSERT_TRUE(alone.get_future().get().ok());
  EXPECT_EQ(RawDb(dir_.db()).scalar("SELECT count(*) FROM tasks WHERE id = 'alone'"), "1");

  hold();
  const uint64_t before = store_->groupsCommitted();
  for (int i = 0; i < 50; ++i) repo.upsertTask("p", testing::makeTask("t" + std::to_string(i), i), record("t"));
  release();
  EXPECT_EQ(store_->groupsCommitted(), before + 1);
  EXPECT_EQ(outcomes().size(), 50u);
  EXPECT_EQ(RawDb(dir_.db()).scalar("SELECT count(*) FROM tasks WHERE id LIKE 't%'"), "50");
}

TEST_F(GroupCommit, OperationsInOneGroupRunInStartOrder) {
  auto& repo = store_->getRepository();
  hold();
  // The same meta key written three times: the last one started wins.
  repo.setMeta("k", 1);
  repo.setMeta("k", 2);
  repo.setMeta("k", 3);
  release();
  store_.reset();
  RawDb raw(dir_.db());
  EXPECT_EQ(raw.row("meta", "key", "k")["value"], 3);
}

}  // namespace
}  // namespace velmora::store
