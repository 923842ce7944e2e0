// Project helpers: kinds, accent colours, names, constructors and status colours.
#include <gtest/gtest.h>

#include "app/records/records.h"

namespace velmora::store {
namespace {

// Handed to the constructors in place of a clock reading, so createdAt and updatedAt can be
// compared exactly.
constexpr int64_t kNow = 1773480000000;

// Takes the three-state value itself, so a caller can build a kind that is absent ({}), null
// (nullptr) or set. The name is left at its default because the kind helpers are compared on kind
// alone here.
Project withKind(TriState<ProjectKind> kind) {
  Project p;
  p.id = "p";
  p.kind = kind;
  return p;
}

TEST(RecordsProjectTest, EffectiveKindAndSameKind) {
  const Project absent = withKind({});
  const Project null = withKind(nullptr);
  const Project text = withKind(ProjectKind::kText);
  const Project canvas = withKind(ProjectKind::kCanvas);
  struct Case {
    const Project* a;
    const Project* b;
    bool same;
  };
  // Absent and null both count as text, so they match each other and kText but not kCanvas. Rows
  // saved without a kind therefore still group with text projects.
  const Case cases[] = {
      {&absent, &text, true},    {&absent, &null, true},  {&null, &text, true},
      {&absent, &canvas, false}, {&text, &canvas, false}, {&canvas, &canvas, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameKind(*c.a, *c.b), c.same);
    // The swapped call checks that the comparison is symmetric: an absent kind must resolve to
    // text on either side.
    EXPECT_EQ(sameKind(*c.b, *c.a), c.same);
  }
  EXPECT_EQ(effectiveKind(absent), ProjectKind::kText);
  EXPECT_EQ(effectiveKind(null), ProjectKind::kText);
  EXPECT_EQ(effectiveKind(canvas), ProjectKind::kCanvas);
}

TEST(RecordsProjectTest, AccentColourDependsOnlyOnTheId) {
  // The expected colours are pinned literals, so a change to the hash or to the order of the
  // palette shows up as a mismatch. Colours are not unique per id: two of the ids below share
  // #2563eb.
  struct Case {
    const char* id;
    const char* colour;
  };
  // Includes ids whose hash wraps negative and ids with non-ASCII and astral
  // characters (hashed by UTF-16 code unit).
  const Case cases[] = {
      {"abc", "#0891b2"},
      {"", "#7c3aed"},
      {"proj-ws", "#db2777"},
      {"daily-2026-03-14", "#059669"},
      {"V1StGXR8_Z5jdHi6B-myT", "#2563eb"},
      {"проект", "#2563eb"},
      {"a\xF0\x9F\x98\x80"
       "b",
       "#7c3aed"},
      {"zzzzzzzzzzzzzzzzzzzzzzzz", "#d97706"},
      // The page holds a truncated sequence as one U+FFFD, not one per byte.
      {"a\xE2\x82", "#d97706"},
  };
  // The id with an emoji is four UTF-16 code units (a, two surrogates, b) although it is six bytes
  // long, so hashing bytes or whole code points would feed the hash different input. Its literal
  // is split before the b because b is a hex digit and would otherwise be read as part of the \x80
  // escape.
  for (const auto& c : cases) {
    EXPECT_EQ(projectAccentColor(c.id), c.colour) << c.id;
  }
}

TEST(RecordsProjectTest, TrimFollowsJavaScript) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Trimming has to work on whole UTF-8 sequences. In the row that ends in a stray \x80, that byte
  // is not white space, so trimming from the right stops there and the EM SPACE before it stays.
  // The \xFF row keeps its inner spaces for the same reason.
  const Case cases[] = {
      {"  Plan  ", "Plan"},
      {"\t\n\r Plan\v\f", "Plan"},
      {"\xC2\xA0Plan\xE2\x80\x83", "Plan"},      // NBSP and EM SPACE
      {"\xEF\xBB\xBFPlan\xE3\x80\x80", "Plan"},  // BOM and ideographic space
      {"a  b", "a  b"},
      {"   ", ""},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},                                             // zero-width space is not white space
      {"\xFF x \xFF", "\xFF x \xFF"},                    // invalid bytes stay
      {"\xC0\xA0Plan", "\xC0\xA0Plan"},                  // an overlong space is ill-formed, not white space
      {"Plan\xE2\x80\x83\x80", "Plan\xE2\x80\x83\x80"},  // a stray byte after EM SPACE
      {"Plan \xE2\x80", "Plan \xE2\x80"},                // a truncated sequence at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimText(c.in), c.out) << c.in;
  }
  // The name is trimmed before it is tested for emptiness, so a name of blanks takes the fallback
  // instead of being kept as blanks.
  EXPECT_EQ(nameOr(" \t ", kUntitledProject), "Untitled Project");
  EXPECT_EQ(nameOr(" Road map ", kUntitledProject), "Road map");
}

TEST(RecordsProjectTest, NewTextProjectDefaults) {
  // The trimmed name is used twice: as the project's name and as the text of the level 1 heading
  // that opens the document.
  Project p = newTextProject("  Launch  ", kNow);
  EXPECT_EQ(p.id.size(), 21u);
  EXPECT_EQ(p.name, "Launch");
  EXPECT_EQ(p.kind, TriState<ProjectKind>(ProjectKind::kText));
  EXPECT_EQ(p.folderId, std::nullopt);
  EXPECT_EQ(p.textColor, std::nullopt);
  EXPECT_EQ(p.fillColor, std::nullopt);
  // Absent is checked, not null: the two states are distinct in a TriState, and a new project
  // starts without these members.
  EXPECT_TRUE(p.statusColors.isAbsent());
  EXPECT_TRUE(p.dateKey.isAbsent());
  EXPECT_TRUE(p.canvas.isAbsent());
  EXPECT_TRUE(p.deletedAt.isAbsent());
  EXPECT_TRUE(p.tasks.empty());
  EXPECT_EQ(p.createdAt, kNow);
  EXPECT_EQ(p.updatedAt, kNow);
  EXPECT_EQ(p.content.dump(), R"({"type":"doc","content":[{"type":"heading","attrs":{"level":1},)"
                              R"("content":[{"type":"text","text":"Launch"}]},{"type":"paragraph"}]})");
  // Same name and same time still give different ids, so the id cannot be derived from the
  // arguments.
  EXPECT_NE(newTextProject("x", kNow).id, newTextProject("x", kNow).id);
  EXPECT_EQ(newTextProject("", kNow, "f1").name, "Untitled Project");
  EXPECT_EQ(newTextProject("", kNow, "f1").folderId, "f1");
}

TEST(RecordsProjectTest, NewCanvasProjectDefaults) {
  Project p = newCanvasProject("Board", kNow);
  EXPECT_EQ(p.kind, TriState<ProjectKind>(ProjectKind::kCanvas));
  // Unlike a text project, the document gets no heading with the name, just an empty paragraph;
  // the board itself lives in the separate canvas member.
  EXPECT_EQ(p.content.dump(), R"({"type":"doc","content":[{"type":"paragraph"}]})");
  // Must come before the dereference below, and stops the test if there is no canvas value.
  ASSERT_TRUE(p.canvas.hasValue());
  EXPECT_EQ(p.canvas->dump(), R"({"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1}})");
  EXPECT_EQ(p.createdAt, kNow);
}

TEST(RecordsProjectTest, ImportedProjectFromTaskAndDailyNote) {
  Json doc = Json::parse(R"({"type":"doc","content":[{"type":"paragraph"}]})");
  // A blank name falls back to the default, but the imported document is kept as given: no title
  // heading is put in front of it.
  Project imported = newImportedProject(" ", doc, "imports", kNow);
  EXPECT_EQ(imported.name, "Untitled Project");
  EXPECT_EQ(imported.kind, TriState<ProjectKind>(ProjectKind::kText));
  EXPECT_EQ(imported.content, doc);
  EXPECT_EQ(imported.folderId, "imports");

  // The source is a canvas in folder f9 with time 1, so the checks below can tell what is
  // inherited (the folder) from what is not (the kind and the times).
  Project source = newCanvasProject("Src", 1, "f9");
  Task task = newTask("t", "m", "  Ship it ", 1);
  Project fromTask = newProjectFromTask(task, source, kNow);
  EXPECT_EQ(fromTask.name, "Ship it");
  EXPECT_EQ(fromTask.folderId, "f9");
  // The kind is left absent, so toJson omits the member, and effectiveKind treats such a project
  // as text even though its source was a canvas.
  EXPECT_TRUE(fromTask.kind.isAbsent());
  EXPECT_FALSE(toJson(fromTask).contains("kind"));
  EXPECT_EQ(fromTask.content, titledDocument("Ship it"));
  EXPECT_EQ(fromTask.createdAt, kNow);
  EXPECT_EQ(fromTask.updatedAt, kNow);

  Project daily = newDailyNote("2026-03-14", "14 March 2026", kNow);
  // The id is the date key with a daily- prefix, not a random one, so the same date leads to the
  // same id. The label passed in serves as both name and heading.
  EXPECT_EQ(daily.id, "daily-2026-03-14");
  EXPECT_EQ(daily.name, "14 March 2026");
  EXPECT_EQ(daily.kind, TriState<ProjectKind>(ProjectKind::kText));
  EXPECT_EQ(daily.dateKey, TriState<std::string>("2026-03-14"));
  EXPECT_TRUE(daily.isDailyNote());
  EXPECT_EQ(daily.content, titledDocument("14 March 2026"));
}

TEST(RecordsProjectTest, NewFolderDefaults) {
  Folder f = newFolder("  Clients ", std::nullopt, kNow);
  EXPECT_EQ(f.id.size(), 21u);
  EXPECT_EQ(f.name, "Clients");
  EXPECT_TRUE(f.isOpen);
  EXPECT_EQ(f.parentId, std::nullopt);
  EXPECT_EQ(f.createdAt, kNow);
  // A new folder has no update time, whereas a new project starts with updatedAt equal to
  // createdAt. The JSON row below must leave the member out, not write null.
  EXPECT_TRUE(f.updatedAt.isAbsent());
  EXPECT_TRUE(f.deletedAt.isAbsent());
  EXPECT_EQ(newFolder("", "p1", kNow).name, "Untitled Folder");
  EXPECT_EQ(newFolder("", "p1", kNow).parentId, "p1");
  // The fourth argument replaces the fallback name, which is used here because the given name is
  // empty.
  EXPECT_EQ(newFolder("", std::nullopt, kNow, kImportedFolder).name, "Imported");
  Json row = toJson(f);
  EXPECT_FALSE(row.contains("updatedAt"));
  EXPECT_FALSE(row.contains("deletedAt"));
}

TEST(RecordsProjectTest, MergeStatusColors) {
  struct Case {
    const char* name;
    TriState<StatusColorMap> current;
    const char* changes;
    const char* expected;  // statusColorsToJson of the result, or the error
  };
  // One colour already set, so a case can show either that it survives a change to another status
  // or that removing it empties the map.
  const StatusColorMap one = {{TaskStatus::kDone, "#111111"}};
  const Case cases[] = {
      {"set on absent", {}, R"({"in_progress":"#222222"})", R"({"in_progress":"#222222"})"},
      {"set on null", nullptr, R"({"done":"#333333"})", R"({"done":"#333333"})"},
      {"add keeps others", one, R"({"not_started":"#444444"})", R"({"not_started":"#444444","done":"#111111"})"},
      {"null removes, empty result is null", one, R"({"done":null})", "null"},
      {"empty string removes", one, R"({"done":""})", "null"},
      {"unknown status", one, R"({"later":"#555555"})", "statusColors: \"later\" is not a status"},
      {"wrong type", one, R"({"done":5})", "statusColors.done must be a colour string or null"},
      {"not an object", one, R"([])", "statusColors must be an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = mergeStatusColors(c.current, Json::parse(c.changes));
    // Either branch compares with the same expected text, so a case that succeeds when it should
    // fail, or the reverse, still mismatches.
    if (r.ok()) {
      EXPECT_EQ(statusColorsToJson(r.value()).dump(), c.expected);
      // Removing the last colour yields null, not an empty map: from done=#111111, a patch of done
      // to null or to an empty string leaves nothing, and the result is written as null.
      EXPECT_EQ(r.value().isNull(), std::string(c.expected) == "null");
    } else {
      EXPECT_EQ(r.message(), c.expected);
    }
  }
}

TEST(RecordsProjectTest, EnumStringForms) {
  // Going through the string and back catches a value whose written form the parser does not know,
  // or two values sharing one form.
  for (TaskStatus s : kTaskStatuses) EXPECT_EQ(parseTaskStatus(toString(s)), s);
  for (TaskPriority p : kTaskPriorities) EXPECT_EQ(parseTaskPriority(toString(p)), p);
  for (ProjectKind k : kProjectKinds) EXPECT_EQ(parseProjectKind(toString(k)), k);
  for (ViewName v : kViewNames) EXPECT_EQ(parseViewName(toString(v)), v);
  EXPECT_EQ(toString(TaskStatus::kInProgress), "in_progress");
  EXPECT_EQ(toString(ViewName::kAllTasks), "allTasks");
  EXPECT_EQ(toString(ReminderOffset::kOneHour), "1h");
  // The label key is the string form behind a prefix, which has to match the status and priority
  // namespaces of the text catalogue.
  EXPECT_EQ(labelKey(TaskStatus::kNotStarted), "status.not_started");
  EXPECT_EQ(labelKey(TaskPriority::kHigh), "priority.high");
  // Parsing is case-sensitive, and an unknown form gives nullopt, not a default value.
  EXPECT_EQ(parseTaskStatus("Done"), std::nullopt);
  EXPECT_EQ(parseViewName("alltasks"), std::nullopt);
}

}  // namespace
}  // namespace velmora::store
