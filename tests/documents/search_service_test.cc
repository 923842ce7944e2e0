/*
 * Exercises search over in-memory lists of projects and folders, first through the registered
 * "search" command and then through SearchService directly. A provider callback hands out the
 * lists together with a revision, and the tests move that revision, describe a change with
 * noteChange, or call invalidate, and then see from the answers whether the index was refreshed. A
 * second provider also counts document reads per project, which shows how much was indexed again
 * or warmed up in advance. The callbacks point into the test's own records, so the records are
 * declared before the service and outlive it.
 */
#include "app/documents/search_service.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::documents {
namespace {

// The document is one empty paragraph, so it adds no body text and a match has to come from the
// name.
store::Project project(std::string id, std::string name) {
  store::Project p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.content = Json{{"type", "doc"}, {"content", Json::array({Json{{"type", "paragraph"}}})}};
  return p;
}

// A stand-in for the store: lists plus a revision that its callers move.
struct Records {
  std::vector<store::Project> projects;
  std::vector<store::Folder> folders;
  // An empty value stands for a provider that cannot tell its revision.
  std::optional<uint64_t> revision = 1;
  int reads = 0;

  // The callback captures this, so the object must stay where it is for as long as a service or
  // registry may call it. The fields are read at call time: a test edits them and the next call
  // hands out the new state.
  SearchRecordsProvider provider() {
    return [this] {
      ++reads;
      return SearchRecords{projects, folders, revision};
    };
  }
};

// Flattens the groups in the order of the answer, so comparing the result checks the ranking as
// well as the membership.
std::vector<std::string> projectIds(const Json& groups) {
  std::vector<std::string> ids;
  for (const Json& g : groups) {
    for (const Json& h : g["hits"]) ids.push_back(h["projectId"].get<std::string>());
  }
  return ids;
}

TEST(SearchCommand, AnswersGroupsAndChecksArguments) {
  Records records;
  // Eight matching names are two more than the default limit, so a count of six shows a cut and
  // not just the end of the list.
  for (int i = 0; i < 8; ++i) records.projects.push_back(project("p" + std::to_string(i), "Plan " + std::to_string(i)));
  core::CommandRegistry registry;
  registerSearchCommands(registry, records.provider());

  core::InvokeResult all = registry.invoke("search", Json{{"query", "plan"}});
  ASSERT_TRUE(all.ok) << all.error;
  // There are no folders here, and a kind without hits gets no group.
  ASSERT_EQ(all.result.size(), 1u);
  EXPECT_EQ(all.result[0]["kind"], "project");
  EXPECT_EQ(all.result[0]["hits"].size(), 6u);  // the default limit

  core::InvokeResult two = registry.invoke("search", Json{{"query", "plan"}, {"limit", 2}});
  ASSERT_TRUE(two.ok);
  // The names match alike and have equal lengths, so the cut to two also depends on a stable
  // tie-break: "Plan 0" and "Plan 1" come first.
  EXPECT_EQ(projectIds(two.result), (std::vector<std::string>{"p0", "p1"}));
  // A null limit counts as absent, unlike 1.5 or -1 below, which are errors. Likewise a blank
  // query is answered with an empty list, while a missing one is refused.
  EXPECT_TRUE(registry.invoke("search", Json{{"query", "plan"}, {"limit", nullptr}}).ok);
  EXPECT_EQ(registry.invoke("search", Json{{"query", "  "}}).result, Json::array());

  struct Bad {
    const char* name;
    Json args;
  };
  const Bad bad[] = {
      {"no query", Json::object()},
      {"query not a string", Json{{"query", 5}}},
      {"fractional limit", Json{{"query", "plan"}, {"limit", 1.5}}},
      {"negative limit", Json{{"query", "plan"}, {"limit", -1}}},
  };
  for (const Bad& b : bad) {
    core::InvokeResult r = registry.invoke("search", b.args);
    EXPECT_FALSE(r.ok) << b.name;
    EXPECT_FALSE(r.error.empty()) << b.name;
  }
}

TEST(SearchService, RebuildsOnlyWhenTheRevisionMoves) {
  Records records;
  records.projects.push_back(project("a", "Alpha"));
  SearchService service(records.provider());

  EXPECT_EQ(service.search("alpha").size(), 1u);
  // Kept to show that the edit below leaves the size of the cached index alone.
  const size_t entries = service.entryCount();

  // Same revision: the cached index answers, even though a record changed.
  records.projects[0].name = "Alpine";
  EXPECT_EQ(service.search("alpha")[0].hits.size(), 1u);
  EXPECT_EQ(service.entryCount(), entries);

  // Moving the revision is enough without noteChange: the old name stops matching and the new one
  // is found.
  records.revision = 2;
  EXPECT_TRUE(service.search("alpha").empty());
  EXPECT_EQ(service.search("alpine")[0].hits.size(), 1u);

  // invalidate() forces a rebuild for providers that lack a revision.
  records.projects[0].name = "Alpaca";
  // The revision is still 2, so nothing else tells the service that "Alpine" is out of date.
  service.invalidate();
  EXPECT_EQ(service.search("alpaca")[0].hits.size(), 1u);

  // Without a revision every search reads the records afresh.
  records.revision.reset();
  // "alp" starts both "Alpaca" and "Alpenglow", so the count goes to 2 and, after the removal,
  // back to 1 with no call to invalidate in between.
  records.projects.push_back(project("c", "Alpenglow"));
  EXPECT_EQ(service.search("alp")[0].hits.size(), 2u);
  records.projects.pop_back();
  EXPECT_EQ(service.search("alp")[0].hits.size(), 1u);
}

// Three projects whose documents are counted as they are read, as the store
// reads them from the database on first use.
struct CountedRecords : Records {
  // The map iterates in id order, which the expected lists of ids rely on.
  std::map<std::string, int> documentReads;

  // Hides the base function and does not override it, so it has to be called on a CountedRecords.
  // The extra callback returns a pointer into the project it is given and copies nothing.
  SearchRecordsProvider provider() {
    return [this] {
      return SearchRecords{projects, folders, revision, [this](const store::Project& p) {
                             ++documentReads[p.id];
                             return &p.content;
                           }};
    };
  }
};

TEST(SearchService, ANotedChangeIndexesAgainOnlyWhatItNames) {
  struct Case {
    const char* name;
    Json delta;
    // Ids whose documents the second search must read, in ascending order to match the map.
    std::vector<std::string> readAgain;
    // Whether the folder's new name must show in the answer.
    bool foldersAgain;
  };
  const Case cases[] = {
      {"a record", {{"projects", {{"upsert", {{{"id", "b"}, {"name", "B"}}}}}}}, {"b"}, false},
      {"moved to the trash",
       {{"projects", {{"remove", {"a"}}}}, {"trashedProjects", {{"upsert", {{{"id", "a"}}}}}}},
       {},
       false},  // a is no longer searched; the others keep their indexes
      {"its tasks", {{"tasks", {{"c", {{"upsert", Json::array()}}}}}}, {"c"}, false},
      {"its document", {{"contentChanged", {"a", "b"}}}, {"a", "b"}, false},
      {"the order only", {{"projects", {{"order", {"c", "b", "a"}}}}}, {}, false},
      {"a folder", {{"folders", {{"upsert", {{{"id", "f"}}}}}}}, {}, true},
      {"everything", {{"replacedAll", true}}, {"a", "b", "c"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedRecords records;
    for (const char* id : {"a", "b", "c"}) records.projects.push_back(project(id, std::string("Plan ") + id));
    store::Folder folder;
    folder.id = "f";
    folder.name = "Plans";
    records.folders.push_back(folder);
    SearchService service(records.provider());
    ASSERT_EQ(service.search("plan").size(), 2u);
    // The search above indexed everything; from here the map holds just the reads that the change
    // causes.
    records.documentReads.clear();

    // Every case renames the folder, whether or not its delta mentions folders. Where it does not,
    // the old title must still be answered, which shows that the service went by the delta and
    // kept its folder entries.
    records.folders[0].name = "Plans renamed";
    // The provider goes on listing project a, so the record itself has to carry the deletion that
    // the delta reports.
    if (std::string(c.name) == "moved to the trash") records.projects[0].deletedAt = int64_t{5};
    // The new revision is paired with a delta before the next search. A moved revision alone would
    // leave the service without a hint of what changed.
    records.revision = *records.revision + 1;
    service.noteChange(c.delta);
    const SearchResult result = service.search("plan");

    std::vector<std::string> read;
    for (const auto& [id, count] : records.documentReads) read.push_back(id);
    EXPECT_EQ(read, c.readAgain);
    ASSERT_FALSE(result.empty());
    // The folder group comes after the project group; the kind is asserted before its first title
    // is read.
    const SearchGroup& folders = result.back();
    ASSERT_EQ(folders.kind, SearchKind::kFolder);
    EXPECT_EQ(folders.hits[0].entry.title, c.foldersAgain ? "Plans renamed" : "Plans");
  }
}

TEST(SearchService, WarmUpIndexesInSlicesAndLeavesTheSearchNothingToRead) {
  CountedRecords records;
  for (const char* id : {"a", "b", "c"}) records.projects.push_back(project(id, id));
  SearchService service(records.provider());
  // A zero budget still makes progress: one project per call.
  EXPECT_FALSE(service.warmUp(0));
  EXPECT_EQ(records.documentReads.size(), 1u);
  EXPECT_FALSE(service.warmUp(0));
  // The third call indexes the last project and already reports completion. A fourth finds nothing
  // to do and says the same.
  EXPECT_TRUE(service.warmUp(0));
  EXPECT_TRUE(service.warmUp(0));
  EXPECT_EQ(records.documentReads.size(), 3u);
  records.documentReads.clear();
  EXPECT_EQ(service.search("b")[0].hits[0].entry.projectId, "b");
  EXPECT_TRUE(records.documentReads.empty());
}

TEST(SearchService, WarmUpPicksUpAProjectAddedBeforeWhereItStopped) {
  CountedRecords records;
  for (const char* id : {"a", "b", "c"}) records.projects.push_back(project(id, id));
  SearchService service(records.provider());
  EXPECT_FALSE(service.warmUp(0));
  EXPECT_FALSE(service.warmUp(0));  // a and b are indexed
  // The insertion moves a, b and c up by one. A stopping point kept as the bare position 2 would
  // now name b and pass over the new project.
  records.projects.insert(records.projects.begin(), project("new", "new"));
  ++*records.revision;
  service.noteChange(Json{{"projects", {{"upsert", {{{"id", "new"}}}}}}});
  while (!service.warmUp(0)) {
  }
  // The size counts distinct ids, so 4 means that new, a, b and c were each read at least once.
  EXPECT_EQ(records.documentReads.size(), 4u);
  records.documentReads.clear();
  EXPECT_EQ(service.search("new")[0].hits[0].entry.projectId, "new");
  EXPECT_TRUE(records.documentReads.empty());
}

TEST(SearchService, BreaksTiesWithTheProvidedLocale) {
  Records records;
  // Same score and length: only the collation orders them.
  records.projects = {project("z", "zebra plan"), project("ae", "äpfel plan")};
  std::string locale = "en";
  // The locale comes through a callback that reads the variable, so the later assignment reaches
  // the next search although the revision stays at 1.
  SearchService service(records.provider(), [&] { return locale; });
  SearchResult result = service.search("plan");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].hits[0].entry.projectId, "ae");
  // Swedish sorts ä after z.
  locale = "sv";
  result = service.search("plan");
  EXPECT_EQ(result[0].hits[0].entry.projectId, "z");
}

}  // namespace
}  // namespace velmora::documents
