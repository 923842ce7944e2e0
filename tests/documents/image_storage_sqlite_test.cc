// The picture rules against the real local database file.
#include "app/documents/image_storage_sqlite.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/core/clock.h"
#include "app/core/event_loop.h"
#include "app/documents/image_ref.h"
#include "app/documents/image_store.h"
#include "app/db/database.h"
#include "app/db/rows.h"
#include "app/db/store_database.h"
#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

// Gives each test its own database file, with the storage adapter and the image store stacked on
// top. Nothing calls back until the test runs the loop through settle().
class SqliteImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-images-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store::StoreDatabaseOptions options;
    options.path = (dir_ / "velmora.db").string();
    options.clock = &clock_;
    // Database completions are handed to loop_, so they run on the test's thread inside
    // runPending().
    options.executor = store::loopExecutor(loop_);
    db_ = std::make_unique<store::StoreDatabase>(std::move(options));
    storage_ = std::make_unique<SqliteImageStorage>(*db_);
    images_ = std::make_unique<ImageStore>(*storage_, clock_, [this](const std::string& l) { logs_.push_back(l); });
  }
  // Takes things down in reverse order, because the image store refers to the storage and the
  // storage to the database. The files go last, after the database object is gone.
  void TearDown() override {
    images_.reset();
    storage_.reset();
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Lets every started operation finish and runs its completion.
  void settle() {
    // One round is not enough: a completion run by the loop may start another database operation,
    // which then needs its own drain. Three rounds cover the chains used here; a longer chain
    // would need more.
    for (int i = 0; i < 3; ++i) {
      db_->drain();
      loop_.runPending();
    }
  }
  // Counts the stored pictures with a scan of the table. The result is -2 if the scan failed and
  // -1 if no answer came back. It calls settle(), so other operations still waiting finish as
  // well.
  int64_t imageRows() {
    int64_t count = -1;
    db_->run<int64_t>(
        [](store::Database& db) -> Result<int64_t> {
          int64_t n = 0;
          Status s = store::forEachRow(db, store::Table::kImages, [&n](std::string_view, std::string_view) {
            ++n;
            return Status::Ok();
          });
          if (!s.ok()) return s;
          return n;
        },
        [&count](Result<int64_t> r) { count = r.ok() ? r.value() : -2; });
    settle();
    return count;
  }

  std::filesystem::path dir_;
  // Must stay above loop_, which is built with a reference to this clock; members are initialised
  // in the order they are declared.
  core::VirtualClock clock_;
  core::EventLoop loop_{clock_};
  std::unique_ptr<store::StoreDatabase> db_;
  std::unique_ptr<SqliteImageStorage> storage_;
  std::unique_ptr<ImageStore> images_;
  std::vector<std::string> logs_;
};

// Handled as text throughout: the tests store it and compare it, and do not decode it.
const std::string kPng = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk";

// Both stores start before anything settles, so the second cannot count on the first having
// finished. Each caller still gets the hash, while the table and the outbox hold one entry.
TEST_F(SqliteImagesTest, SameFileTwiceIsOneRowWithOneOutboxEntryWhileSyncing) {
  db_->setSyncActive(true);
  std::vector<std::string> stored;
  auto collect = [&](Result<std::string> r) { stored.push_back(r.ok() ? r.value() : "error: " + r.message()); };
  std::string a = images_->storeImage(kPng, collect);
  std::string b = images_->storeImage(kPng, collect);
  settle();
  EXPECT_EQ(a, b);
  EXPECT_EQ(stored, (std::vector<std::string>{a, a}));
  EXPECT_EQ(imageRows(), 1);

  std::vector<store::OutboxEntry> entries;
  db_->listOutbox([&](Result<std::vector<store::OutboxEntry>> r) { entries = r.value(); });
  settle();
  ASSERT_EQ(entries.size(), 1u);
  // The virtual clock is not advanced in this test, so the time of the entry equals the current
  // time exactly.
  EXPECT_EQ(entries[0], (store::OutboxEntry{"images", a, store::OutboxOp::kUpsert, clock_.nowMs()}));

  // A fresh process finds the row through one read.
  ImageStore fresh(*storage_, clock_);
  // The new store shares the storage but starts with an empty cache, so it has to read. The second
  // request joins the read already under way: one load in flight, two answers.
  std::optional<std::string> loaded;
  int answers = 0;
  fresh.loadImage(a, [&](std::optional<std::string> v) { loaded = v; ++answers; });
  fresh.loadImage(a, [&](std::optional<std::string> v) { ++answers; });
  EXPECT_EQ(fresh.loadsInFlight(), 1u);
  settle();
  EXPECT_EQ(loaded, kPng);
  EXPECT_EQ(answers, 2);
}

TEST_F(SqliteImagesTest, NoOutboxEntryOutsideSync) {
  images_->storeImage(kPng);
  settle();
  EXPECT_EQ(imageRows(), 1);
  // Starts with a dummy entry, so the list being empty at the end proves that the query answered
  // and replaced it.
  std::vector<store::OutboxEntry> entries{store::OutboxEntry{}};
  db_->listOutbox([&](Result<std::vector<store::OutboxEntry>> r) { entries = r.value(); });
  settle();
  EXPECT_TRUE(entries.empty());
}

// A picture whose row does not exist is a normal outcome: the caller gets nullopt, nothing is
// logged and the reference stays in the document.
TEST_F(SqliteImagesTest, MissingRowLeavesAnEmptyPictureAndTheDocumentAlone) {
  Json document = doc({node("image", {}, Json{{"src", imageRefFromHash("0000")}, {"width", 40}})});
  Json before = document;
  // Preset to a value so that nullopt afterwards can only come from the callback.
  std::optional<std::string> loaded = "unset";
  images_->loadImage(*hashFromImageRef(document["content"][0]["attrs"]["src"]),
                     [&](std::optional<std::string> v) { loaded = v; });
  settle();
  EXPECT_EQ(loaded, std::nullopt);
  EXPECT_TRUE(logs_.empty());
  EXPECT_EQ(document, before);
  // With no pictures to fill in, the unresolved reference and the width come back unchanged.
  EXPECT_EQ(inlineImages(document, {}), before);
}

}  // namespace
}  // namespace velmora::documents
