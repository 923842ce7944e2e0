// The task queries through their commands, on a real store.
#include "app/views/view_commands.h"

#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/views/doc_builders.h"

namespace velmora::views {
namespace {

using store::testing::kT0;
using store::testing::StoreHarness;
using store::testing::TempDir;
using namespace testing;

constexpr int64_t kHour = 60 * 60 * 1000;

class ViewCommandsTest : public ::testing::Test {
 protected:
  // Declared before harness, which is built from its path.
  TempDir dir;
  StoreHarness harness{dir.path()};
  core::CommandRegistry registry;
  std::string language = "en";

  void SetUp() override {
    // The default time is pinned to kT0, so buckets are measured from a fixed instant unless a
    // call passes its own `now`. The language is read through a callback that returns the
    // fixture's current value.
    registerViewCommands(registry, {&harness.store(), [] { return kT0; }, [this] { return language; }});
    harness.hydrate();
  }
  // A failed command is reported with its error text, but the test goes on with whatever result
  // came back.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto r = registry.invoke(name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    return r.result;
  }
  std::string project(const std::string& name, const Json& content) {
    const std::string id = harness.store().addProject(name, store::ProjectKind::kText);
    harness.store().updateProjectContent(id, content);
    harness.settle();
    return id;
  }
  // The mark id follows the same "m-" pattern as the document builder's default, so a task added
  // here matches its highlight in the content. A missing due date is sent as an explicit null in
  // the patch.
  void addTask(const std::string& projectId, const std::string& taskId, std::optional<int64_t> due) {
    harness.store().addTask(projectId, taskId, taskId, "m-" + taskId);
    store::TaskPatch patch;
    patch.dueDate = due ? store::TriState<int64_t>(*due) : store::TriState<int64_t>(nullptr);
    harness.store().updateTaskDetails(projectId, taskId, patch);
    harness.settle();
  }
};

TEST_F(ViewCommandsTest, BucketsCarryTheProjectAndTheSectionWhileContextIsShown) {
  const std::string a = project("Alpha", doc(h(2, text("Launch")), p(task("late", "late")), p(task("soon", "soon"))));
  addTask(a, "late", kT0 - kHour);
  addTask(a, "soon", kT0 + kHour);
  // 72 hours ahead is outside the 48-hour window, so this task appears in neither bucket.
  addTask(a, "later", kT0 + 72 * kHour);

  Json buckets = ok("decomposeBuckets");
  ASSERT_EQ(buckets["overdue"].size(), 1u);
  EXPECT_EQ(buckets["overdue"][0]["id"], "late");
  EXPECT_EQ(buckets["overdue"][0]["projectId"], a);
  EXPECT_EQ(buckets["overdue"][0]["projectName"], "Alpha");
  // The section is left out until setShowTaskContext(true) is called below.
  EXPECT_FALSE(buckets["overdue"][0].contains("context"));
  ASSERT_EQ(buckets["soon"].size(), 1u);
  EXPECT_EQ(buckets["soon"][0]["id"], "soon");

  harness.store().setShowTaskContext(true);
  buckets = ok("decomposeBuckets");
  EXPECT_EQ(buckets["soon"][0]["context"], (Json{{"heading", "Launch"}, {"level", 2}}));

  // An explicit `now` two hours later turns "soon" overdue.
  buckets = ok("decomposeBuckets", {{"now", kT0 + 2 * kHour}});
  EXPECT_EQ(buckets["overdue"].size(), 2u);
  // The sidebar's counts are the sizes of the same lists.
  EXPECT_EQ(ok("decomposeCounts"), (Json{{"overdue", 1}, {"soon", 1}}));
  // At two hours past kT0, "late" and "soon" are both in the past, and "later" is still 70 hours
  // off, which leaves soon at 0.
  EXPECT_EQ(ok("decomposeCounts", {{"now", kT0 + 2 * kHour}}), (Json{{"overdue", 2}, {"soon", 0}}));
  // A `now` of the wrong type is refused, and the error names the argument.
  EXPECT_TRUE(registry.invoke("decomposeBuckets", {{"now", "tomorrow"}}).error.find("now") != std::string::npos);
}

TEST_F(ViewCommandsTest, SectionsAndDocumentOrderOfOneProject) {
  const std::string a = project("Alpha", doc(h(1, text("Top")), p(task("t2", "b"), task("t1", "a"))));
  EXPECT_EQ(ok("sectionMap", {{"projectId", a}}),
            (Json{{"t1", {{"heading", "Top"}, {"level", 1}}}, {"t2", {{"heading", "Top"}, {"level", 1}}}}));
  // The order follows the document, where "t2" stands first, not the ids.
  EXPECT_EQ(ok("documentTaskOrder", {{"projectId", a}}), (Json{"t2", "t1"}));
  // An unknown project gives an empty result of the usual shape, while a project id that is not a
  // string fails the command.
  EXPECT_EQ(ok("sectionMap", {{"projectId", "missing"}}), Json::object());
  EXPECT_EQ(ok("documentTaskOrder", {{"projectId", "missing"}}), Json::array());
  EXPECT_FALSE(registry.invoke("sectionMap", {{"projectId", 3}}).ok);
}

// No task is added to the store here, so the links come from the mentions in the documents alone.
// "Many" counts two in its paragraph and one in its list, 3 in all; "Other" mentions a different
// task and is left out.
TEST_F(ViewCommandsTest, BacklinksByCountThenName) {
  project("beta", doc(p(mention("t1"))));
  project("Alpha", doc(p(mention("t1"))));
  project("Many", doc(p(mention("t1"), text(" and "), mention("t1")), bullets(mention("t1"))));
  project("Other", doc(p(mention("t2"))));
  Json links = ok("mentionBacklinks", {{"taskId", "t1"}});
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0]["projectName"], "Many");
  EXPECT_EQ(links[0]["count"], 3);
  // Locale order, not byte order: "beta" after "Alpha".
  EXPECT_EQ(links[1]["projectName"], "Alpha");
  EXPECT_EQ(links[2]["projectName"], "beta");
  EXPECT_EQ(ok("mentionBacklinks", {{"taskId", "nobody"}}), Json::array());
}

}  // namespace
}  // namespace velmora::views
