/*
 * Checks the search over projects and folders from index to output. Small builders make the
 * records, buildSearchIndex turns them into a flat list of entries, and searchIndex matches a
 * query against that list and returns hits grouped by kind. The tests then look at the entries, at
 * scores, labels and highlight ranges, or at the two JSON forms made from a result. Ranges are
 * half open and count UTF-16 units of the label, not bytes.
 */
#include "app/documents/search_index.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::documents {
namespace {

Json text(std::string s) { return Json{{"type", "text"}, {"text", std::move(s)}}; }
Json para(std::string s) { return Json{{"type", "paragraph"}, {"content", Json::array({text(std::move(s))})}}; }
Json heading(std::string s, int level = 1) {
  return Json{{"type", "heading"}, {"attrs", {{"level", level}}}, {"content", Json::array({text(std::move(s))})}};
}
Json doc(std::vector<Json> blocks) {
  // Content starts as an array, so a document without blocks still has an empty list there and not
  // a null.
  Json d{{"type", "doc"}, {"content", Json::array()}};
  for (Json& b : blocks) d["content"].push_back(std::move(b));
  return d;
}

// The mark id is derived from the task id, "t1" giving "m-t1", so tests only have to keep the ids
// apart.
store::Task task(std::string id, std::string text) {
  store::Task t;
  t.id = std::move(id);
  t.markId = "m-" + t.id;
  t.text = std::move(text);
  return t;
}

// Without content the project gets a document whose heading repeats its name, followed by an empty
// paragraph. A query for the name then finds a heading as well as the project. Tests that want
// only one kind of hit pass their own document.
store::Project project(std::string id, std::string name, Json content = Json(), std::vector<store::Task> tasks = {}) {
  store::Project p;
  p.id = std::move(id);
  p.name = std::move(name);
  // The name has been moved out of the parameter by now, so the default heading reads p.name.
  // Setting the name must stay above this line.
  p.content = content.is_null() ? doc({heading(p.name), Json{{"type", "paragraph"}}}) : std::move(content);
  p.tasks = std::move(tasks);
  return p;
}

store::Folder folder(std::string id, std::string name) {
  store::Folder f;
  f.id = std::move(id);
  f.name = std::move(name);
  return f;
}

// Returns a pointer into the given result, which must outlive it, or null when no group has that
// kind. Groups without hits are not in the result, so null also means nothing of that kind
// matched.
const SearchGroup* group(const SearchResult& result, SearchKind kind) {
  for (const SearchGroup& g : result) {
    if (g.kind == kind) return &g;
  }
  return nullptr;
}

// Copies the labels in hit order, so it can be called on a temporary result. A missing group gives
// an empty list.
std::vector<std::string> labels(const SearchResult& result, SearchKind kind) {
  std::vector<std::string> out;
  if (const SearchGroup* g = group(result, kind)) {
    for (const SearchHit& h : g->hits) out.push_back(h.label);
  }
  return out;
}

// Entries come project by project: the project, its headings, its tasks, then its body text.
// Folders follow after all projects. Records with deletedAt set leave no entry, even when they
// stand between live ones.
TEST(BuildSearchIndex, EntriesPerProjectInOrderThenFolders) {
  store::Project trashed = project("gone", "Gone");
  trashed.deletedAt = 5;
  store::Folder trashedFolder = folder("f-old", "Old");
  trashedFolder.deletedAt = 7;
  // The empty heading and the blank task get no entry, and the heading does not use up a number
  // either: "Notes" is the fourth heading in the document but has the key h:p1:2. The task text is
  // trimmed. The second project has an empty body, so it has no text entry.
  std::vector<store::Project> projects = {
      project("p1", "Alpha",
              doc({heading("Alpha"), para("Intro"), heading("Alpha", 2), heading(""), heading("Notes", 3)}),
              {task("t1", "  Write intro "), task("t2", " \n ")}),
      trashed,
      project("p2", "Canvas", doc({Json{{"type", "paragraph"}}})),
  };
  std::vector<store::Folder> folders = {folder("f1", "Work"), trashedFolder};

  SearchIndex index = buildSearchIndex(projects, folders);

  struct Expected {
    SearchKind kind;
    const char* key;
    const char* haystack;
    const char* title;
    const char* subtitle;
    // The weight is added to the match score later, so with equal matches a project (40) comes out
    // above a task (30), a heading (25), a folder (10) and body text (0).
    int weight;
  };
  const Expected expected[] = {
      {SearchKind::kProject, "p:p1", "Alpha", "Alpha", "", 40},
      {SearchKind::kHeading, "h:p1:0", "Alpha", "Alpha", "Alpha", 25},
      {SearchKind::kHeading, "h:p1:1", "Alpha", "Alpha", "Alpha", 25},
      {SearchKind::kHeading, "h:p1:2", "Notes", "Notes", "Alpha", 25},
      {SearchKind::kTask, "t:t1", "Write intro", "Write intro", "Alpha", 30},
      {SearchKind::kText, "x:p1", "Alpha Intro Alpha Notes", "", "Alpha", 0},
      {SearchKind::kProject, "p:p2", "Canvas", "Canvas", "", 40},
      {SearchKind::kFolder, "f:f1", "Work", "Work", "", 10},
  };
  // This has to be fatal, because the loop below uses the same index for both lists and would run
  // past the expected array if there were extra entries.
  ASSERT_EQ(index.size(), std::size(expected));
  for (size_t i = 0; i < index.size(); ++i) {
    const SearchEntry& e = index.entries()[i];
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    EXPECT_EQ(e.key, expected[i].key) << i;
    EXPECT_EQ(e.haystack, expected[i].haystack) << i;
    EXPECT_EQ(e.title, expected[i].title) << i;
    EXPECT_EQ(e.subtitle, expected[i].subtitle) << i;
    EXPECT_EQ(e.weight, expected[i].weight) << i;
  }
  EXPECT_EQ(index.entries()[2].heading, "Alpha");
  // The occurrence counts earlier headings with the same text, unlike the number in the key, which
  // counts all headings kept. The second "Alpha" has occurrence 1.
  EXPECT_EQ(index.entries()[2].headingOcc, 1);
  EXPECT_EQ(index.entries()[4].taskId, "t1");
  EXPECT_EQ(index.entries()[4].projectId, "p1");
  EXPECT_EQ(index.entries()[7].folderId, "f1");
  EXPECT_TRUE(index.entries()[7].projectId.empty());
}

TEST(SearchIndex, WorkedExamples) {
  std::vector<store::Project> projects = {project("a", "Project plan"), project("b", "plan")};
  SearchIndex index = buildSearchIndex(projects, {});

  SearchResult result = searchIndex(index, "Plan");
  const SearchGroup* projectsHit = group(result, SearchKind::kProject);
  ASSERT_NE(projectsHit, nullptr);
  ASSERT_EQ(projectsHit->hits.size(), 2u);
  EXPECT_EQ(projectsHit->hits[0].entry.projectId, "b");
  // A label equal to the query scores 1000, with letter case ignored, and the project weight makes
  // it 1040. In "Project plan" the match is a later word at 8 to 12 and scores only 635 before the
  // weight, so the shorter name wins although its project was given second.
  EXPECT_EQ(projectsHit->hits[0].score, 1000 + 40);
  EXPECT_EQ(projectsHit->hits[0].labelRanges, (std::vector<MatchRange>{{0, 4}}));
  EXPECT_EQ(projectsHit->hits[1].score, 635 + 40);
  EXPECT_EQ(projectsHit->hits[1].labelRanges, (std::vector<MatchRange>{{8, 12}}));
  // Both documents say the name in their heading; no text hits for either.
  EXPECT_NE(group(result, SearchKind::kHeading), nullptr);
  // The headings made by the default document match too, and a project that already has another
  // hit gets no text hit.
  EXPECT_EQ(group(result, SearchKind::kText), nullptr);

  // The letters of "prj" are found in order but not side by side in "Project", at 0, 1 and 3. Each
  // letter keeps its own range, even the two neighbours. The long task has the same letters in
  // order, yet it must not show up, so the project is the only hit.
  SearchIndex prj = buildSearchIndex(
      std::vector<store::Project>{project("c", "Project", doc({para("x")}),
                                         {task("long", "p" + std::string(40, 'x') + "r" + std::string(40, 'x') + "j")})},
      {});
  result = searchIndex(prj, "prj");
  ASSERT_EQ(result.size(), 1u);
  ASSERT_EQ(result[0].hits.size(), 1u);
  EXPECT_EQ(result[0].kind, SearchKind::kProject);
  EXPECT_EQ(result[0].hits[0].score, 247 + 40);
  EXPECT_EQ(result[0].hits[0].labelRanges, (std::vector<MatchRange>{{0, 1}, {1, 2}, {3, 4}}));
}

TEST(SearchIndex, GroupsInOrderAndEmptyQueryFindsNothing) {
  std::vector<store::Project> projects = {
      project("p", "Garden", doc({heading("Garden"), heading("Seeds", 2), para("buy seeds early")}),
              {task("t", "Order seeds")}),
      project("q", "Kitchen", doc({para("seeds in the pantry")})),
  };
  std::vector<store::Folder> folders = {folder("f", "Seeds archive")};
  SearchIndex index = buildSearchIndex(projects, folders);

  SearchResult result = searchIndex(index, "seeds");
  std::vector<SearchKind> kinds;
  for (const SearchGroup& g : result) kinds.push_back(g.kind);
  // Kinds keep a fixed order whatever their scores are, and no project name contains the query, so
  // that group is left out.
  EXPECT_EQ(kinds, (std::vector<SearchKind>{SearchKind::kHeading, SearchKind::kTask, SearchKind::kText,
                                            SearchKind::kFolder}));
  // Garden's body matched too, but Garden has heading and task hits.
  ASSERT_EQ(group(result, SearchKind::kText)->hits.size(), 1u);
  EXPECT_EQ(group(result, SearchKind::kText)->hits[0].entry.projectId, "q");
  EXPECT_EQ(group(result, SearchKind::kText)->hits[0].label, "seeds in the pantry");

  // A query that is empty or only blanks, a query without matches and a limit of 0 all give a
  // result with no groups, not groups without hits.
  EXPECT_TRUE(searchIndex(index, "").empty());
  EXPECT_TRUE(searchIndex(index, " \t ").empty());
  EXPECT_TRUE(searchIndex(index, "zzz").empty());
  EXPECT_TRUE(searchIndex(index, "seeds", 0).empty());
}

TEST(SearchIndex, TextHitsShowSnippetsWithEllipses) {
  const std::string before(50, 'a');
  const std::string after(100, 'b');
  std::vector<store::Project> projects = {
      project("mid", "One", doc({para(before + " needle " + after)})),
      project("start", "Two", doc({para("needle " + after)})),
      project("end", "Three", doc({para(before + " needle")})),
  };
  SearchIndex index = buildSearchIndex(projects, {});
  SearchResult result = searchIndex(index, "NEEDLE", 10);
  const SearchGroup* text = group(result, SearchKind::kText);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->hits.size(), 3u);

  // The hits are looked up by project, so the test does not depend on how equal matches are
  // ordered. The pointers refer to hits inside result, which has to stay alive.
  std::map<std::string, const SearchHit*> byProject;
  for (const SearchHit& h : text->hits) byProject[h.entry.projectId] = &h;

  // 29 letters and the space before, the match, the space and 59 letters after.
  const SearchHit& mid = *byProject["mid"];
  // The snippet takes 30 units before the match and 60 after it. The match starts at 51, so the
  // window starts at 21 and leaves 29 letters and the blank. The ellipsis is one unit, which moves
  // the match in the label to 31.
  EXPECT_EQ(mid.label, "\u2026" + std::string(29, 'a') + " needle " + std::string(59, 'b') + "\u2026");
  EXPECT_EQ(mid.labelRanges, (std::vector<MatchRange>{{31, 37}}));
  // A text hit has no title of its own. The snippet is its label and the project name is its
  // subtitle.
  EXPECT_EQ(mid.entry.title, "");
  EXPECT_EQ(mid.entry.subtitle, "One");

  const SearchHit& start = *byProject["start"];
  // Nothing was cut off in front, so there is no leading ellipsis and the range is not shifted.
  EXPECT_EQ(start.label, "needle " + std::string(59, 'b') + "\u2026");
  EXPECT_EQ(start.labelRanges, (std::vector<MatchRange>{{0, 6}}));

  const SearchHit& end = *byProject["end"];
  EXPECT_EQ(end.label, "\u2026" + std::string(29, 'a') + " needle");
  EXPECT_EQ(end.labelRanges, (std::vector<MatchRange>{{31, 37}}));
}

TEST(SearchIndex, SnippetRangesOutsideTheWindowAreLeftOut) {
  // A short document matched as a subsequence: the window follows the first
  // letter, and the letters taken beyond it get no range.
  const std::string body = "n" + std::string(70, 'x') + "eedle";
  std::vector<store::Project> projects = {project("s", "Name", doc({para(body)}))};
  // The index is a temporary that is gone after this statement, so the result has to own
  // everything read from it below.
  SearchResult result = searchIndex(buildSearchIndex(projects, {}), "needle");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].kind, SearchKind::kText);
  // The window is measured from the first matched letter alone: n at 0 to 1, then 60 more units.
  // The rest of the match lies beyond unit 70 and falls outside.
  EXPECT_EQ(result[0].hits[0].label, "n" + std::string(60, 'x') + "\u2026");
  EXPECT_EQ(result[0].hits[0].labelRanges, (std::vector<MatchRange>{{0, 1}}));
  EXPECT_EQ(result[0].hits[0].score, 200 + 30 + 3);
}

TEST(SearchIndex, SnippetsNeverSplitSurrogatePairs) {
  // 29 single-unit letters then a rocket (two units) right before the window
  // start: it does not fit whole, so it stays out.
  std::string body = "\U0001F680" + std::string(29, 'a') + "needle";
  // With "xx" in front the rocket takes units 2 and 3 and the match starts at 33. A window of 30
  // units would start at 3, inside the pair, so it starts at 4 and the label has 29 letters before
  // the match, not 30.
  std::vector<store::Project> projects = {project("r", "R", doc({para("xx" + body)}))};
  SearchResult result = searchIndex(buildSearchIndex(projects, {}), "needle");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].hits[0].label, "\u2026" + std::string(29, 'a') + "needle");
  EXPECT_EQ(result[0].hits[0].labelRanges, (std::vector<MatchRange>{{30, 36}}));
}

// The order is score first, then label length, then collation. "plan it" comes before "plan it!"
// by length, and "x plan" before "y plan" by collation. Labels that start with the query stay
// ahead of shorter ones that have it as a later word.
TEST(SearchIndex, TieBreaksAndLimit) {
  // Same score and length: the collation decides (Ä before Z, which byte
  // order would reverse). Shorter labels go first at equal score.
  std::vector<store::Task> tasks = {task("1", "Zebra plan"), task("2", "Ärger plan"), task("3", "plan"),
                                    task("4", "plan it"), task("5", "plan it!"), task("6", "plan b"),
                                    task("7", "x plan"), task("8", "y plan")};
  std::vector<store::Project> projects = {project("p", "Tasks", doc({para("x")}), tasks)};
  SearchIndex index = buildSearchIndex(projects, {});

  // The limit of 8 lets every task through, so the whole order can be compared.
  SearchResult result = searchIndex(index, "plan", 8, "en");
  EXPECT_EQ(labels(result, SearchKind::kTask),
            (std::vector<std::string>{"plan", "plan b", "plan it", "plan it!", "x plan", "y plan", "Ärger plan",
                                      "Zebra plan"}));
  // Without a limit argument a group keeps six hits. The cut comes after sorting, so a limit of 2
  // leaves the two best.
  EXPECT_EQ(labels(searchIndex(index, "plan"), SearchKind::kTask).size(), 6u);
  EXPECT_EQ(labels(searchIndex(index, "plan", 2), SearchKind::kTask),
            (std::vector<std::string>{"plan", "plan b"}));

  // Russian order puts ё right after е, before ж.
  std::vector<store::Project> ru = {project("r", "Задачи", doc({para("x")}),
                                            {task("a", "жаба план"), task("b", "ёлка план"), task("c", "ель план")})};
  // The upper-case query shows that case is ignored outside ASCII too. "ель план" leads because it
  // is shorter, and the other two have equal length, so only the collation puts ё before ж; by
  // code point ё would come last.
  EXPECT_EQ(labels(searchIndex(buildSearchIndex(ru, {}), "ПЛАН", 6, "ru"), SearchKind::kTask),
            (std::vector<std::string>{"ель план", "ёлка план", "жаба план"}));
}

TEST(SearchIndex, HeadingOccurrencesAndBlankEntries) {
  std::vector<store::Project> projects = {
      project("h", "Doc", doc({heading("Status", 2), para("x"), heading(" ", 2), heading("Status", 2)}),
              {task("blank", "   ")}),
      project("empty", "Empty", doc({Json{{"type", "paragraph"}}})),
  };
  SearchIndex index = buildSearchIndex(projects, {});
  // The entries are checked directly, because a blank entry left in the index might never show up
  // in a search.
  for (const SearchEntry& e : index.entries()) {
    EXPECT_NE(e.kind, SearchKind::kTask);
    EXPECT_NE(e.key, "x:empty");
  }
  SearchResult result = searchIndex(index, "status");
  const SearchGroup* headings = group(result, SearchKind::kHeading);
  ASSERT_NE(headings, nullptr);
  ASSERT_EQ(headings->hits.size(), 2u);
  // Both hits have the same label and score, and they come in document order. The blank heading
  // between them counts neither for the key nor for the occurrence.
  EXPECT_EQ(headings->hits[0].entry.headingOcc, 0);
  EXPECT_EQ(headings->hits[0].entry.key, "h:h:0");
  EXPECT_EQ(headings->hits[1].entry.headingOcc, 1);
  EXPECT_EQ(headings->hits[1].entry.key, "h:h:1");
}

TEST(SearchIndex, JsonForms) {
  std::vector<store::Project> projects = {
      project("p", "Alpha", doc({heading("Alpha"), para("body")}), {task("t", "Alpha task")}),
      project("q", "Other", doc({para("says alpha here")})),
  };
  std::vector<store::Folder> folders = {folder("f", "alpha folder")};
  SearchResult result = searchIndex(buildSearchIndex(projects, folders), "alpha");

  Json palette = toJson(result);
  // All five kinds match once. The first project's body contains the word as well, but only the
  // second project gives a text hit, since it has no other.
  ASSERT_EQ(palette.size(), 5u);
  EXPECT_EQ(palette[0]["kind"], "project");
  const Json& projectHit = palette[0]["hits"][0];
  // Comparing the dumped string also fixes the order of the keys. The empty subtitle is left out
  // and not written as "", and the score is 1000 for the exact match plus 40 for a project.
  EXPECT_EQ(projectHit.dump(),
            R"({"kind":"project","key":"p:p","label":"Alpha","labelRanges":[[0,5]],"score":1040,"title":"Alpha","projectId":"p"})");
  EXPECT_EQ(palette[1]["hits"][0]["heading"], "Alpha");
  EXPECT_EQ(palette[1]["hits"][0]["headingOcc"], 0);
  EXPECT_EQ(palette[2]["hits"][0]["taskId"], "t");
  EXPECT_EQ(palette[2]["hits"][0]["subtitle"], "Alpha");
  EXPECT_EQ(palette[3]["hits"][0]["label"], "says alpha here");
  EXPECT_EQ(palette[4]["hits"][0]["folderId"], "f");
  EXPECT_FALSE(palette[4]["hits"][0].contains("projectId"));

  // The tool form is one flat array without groups, keys, ranges or scores. A text hit has no
  // title, so its snippet is written there, and ids that do not apply are left out.
  Json tool = searchHitsForTool(result);
  ASSERT_EQ(tool.size(), 5u);
  EXPECT_EQ(tool[0].dump(), R"({"kind":"project","title":"Alpha","projectId":"p"})");
  EXPECT_EQ(tool[2].dump(), R"({"kind":"task","title":"Alpha task","subtitle":"Alpha","projectId":"p","taskId":"t"})");
  EXPECT_EQ(tool[3].dump(), R"({"kind":"text","title":"says alpha here","subtitle":"Other","projectId":"q"})");
  EXPECT_EQ(tool[4].dump(), R"({"kind":"folder","title":"alpha folder","folderId":"f"})");
}

TEST(SearchIndex, InvalidUtf8InRecordsIsRepaired) {
  std::vector<store::Project> projects = {project("p", "Bad \xff name", doc({para("ok")}))};
  SearchResult result = searchIndex(buildSearchIndex(projects, {}), "name");
  ASSERT_EQ(result.size(), 1u);
  // The single bad byte turns into one replacement character, and the words around it can still be
  // found.
  EXPECT_EQ(result[0].hits[0].label, "Bad \uFFFD name");
  // Dumping JSON throws on invalid UTF-8, so one unrepaired byte in a label or title would make
  // the whole result impossible to send.
  EXPECT_NO_THROW(toJson(result).dump());
}

}  // namespace
}  // namespace velmora::documents
