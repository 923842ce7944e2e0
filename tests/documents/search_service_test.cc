#include "app/documents/search_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::documents {
namespace {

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
  std::optional<uint64_t> revision = 1;
  int reads = 0;

  SearchRecordsProvider provider() {
    return [this] {
      ++reads;
      return SearchRecords{projects, folders, revision};
    };
  }
};

std::vector<std::string> projectIds(const Json& groups) {
  std::vector<std::string> ids;
  for (const Json& g : groups) {
    for (const Json& h : g["hits"]) ids.push_back(h["projectId"].get<std::string>());
  }
  return ids;
}

TEST(SearchCommand, AnswersGroupsAndChecksArguments) {
  Records records;
  for (int i = 0; i < 8; ++i) records.projects.push_back(project("p" + std::to_string(i), "Plan " + std::to_string(i)));
  core::CommandRegistry registry;
  registerSearchCommands(registry, records.provider());

  core::InvokeResult all = registry.invoke("search", Json{{"query", "plan"}});
  ASSERT_TRUE(all.ok) << all.error;
  ASSERT_EQ(all.result.size(), 1u);
  EXPECT_EQ(all.result[0]["kind"], "project");
  EXPECT_EQ(all.result[0]["hits"].size(), 6u);  // the default limit

  core::InvokeResult two = registry.invoke("search", Json{{"query", "plan"}, {"limit", 2}});
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(projectIds(two.result), (std::vector<std::string>{"p0", "p1"}));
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
  const SearchIndex* first = &service.index();
  const size_t entries = first->size();

  // Same revision: the cached index answers, even though a record changed.
  records.projects.push_back(project("b", "Alphabet"));
  EXPECT_EQ(service.index().size(), entries);
  EXPECT_EQ(service.search("alpha")[0].hits.size(), 1u);

  records.revision = 2;
  EXPECT_EQ(service.search("alpha")[0].hits.size(), 2u);

  // invalidate() forces a rebuild for providers that lack a revision.
  records.projects.push_back(project("c", "Alpine"));
  service.invalidate();
  EXPECT_EQ(service.search("alp")[0].hits.size(), 3u);

  // Without a revision every search reads the records afresh.
  records.revision.reset();
  records.projects.pop_back();
  EXPECT_EQ(service.search("alp")[0].hits.size(), 2u);
}

TEST(SearchService, BreaksTiesWithTheProvidedLocale) {
  Records records;
  // Same score and length: only the collation orders them.
  records.projects = {project("z", "zebra plan"), project("ae", "äpfel plan")};
  std::string locale = "en";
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
