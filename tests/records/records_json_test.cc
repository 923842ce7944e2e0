// Stored rows must come back exactly: absent stays absent, null stays null,
// and members this version does not know survive in their order.
#include <gtest/gtest.h>

#include "app/records/records.h"

namespace velmora::store {
namespace {

Json parse(const char* text) { return Json::parse(text); }

// Absent and null are different values, yet both count as nullish; isPresent() is true for null
// because the member exists in the row.
TEST(RecordsJsonTest, TriStateKeepsThreeStates) {
  TriState<std::string> absent;
  TriState<std::string> null = nullptr;
  TriState<std::string> value = "2026-03-14";
  EXPECT_TRUE(absent.isAbsent() && !absent.isPresent() && absent.isNullish());
  EXPECT_TRUE(null.isNull() && null.isPresent() && null.isNullish());
  EXPECT_TRUE(value.hasValue() && value.isPresent() && !value.isNullish());
  EXPECT_NE(absent, null);
  EXPECT_NE(null, value);
  EXPECT_EQ(*value, "2026-03-14");
  EXPECT_EQ(null.valueOr("x"), "x");
  // An empty optional turns into null, not absent, so a field set this way is still there as a
  // member.
  EXPECT_EQ(TriState<int64_t>::FromOptional(std::nullopt), TriState<int64_t>(nullptr));
  // reset() goes back to absent, not to null.
  value.reset();
  EXPECT_EQ(value, absent);
}

// A row as JSON text with a name for the failure trace. Line breaks and indentation in the text do
// not matter, since it is parsed before it is compared.
struct RoundTripCase {
  const char* name;
  const char* row;
};

// Each row is already in canonical member order, so read -> write must give
// back the identical JSON (order included).
const RoundTripCase kProjectRows[] = {
    {"minimal text project without kind",
     R"({"id":"p1","name":"A","folderId":null,"textColor":null,"fillColor":null,
         "content":{"type":"doc"},"createdAt":1,"updatedAt":2})"},
    {"kind null and deletedAt null",
     R"({"id":"p2","name":"B","kind":null,"folderId":"f1","textColor":"#111111","fillColor":null,
         "content":{"type":"doc"},"createdAt":1,"updatedAt":2,"deletedAt":null})"},
    {"canvas project in the trash",
     R"({"id":"p3","name":"C","kind":"canvas","folderId":null,"textColor":null,"fillColor":"#222222",
         "content":{"type":"doc","content":[{"type":"paragraph"}]},
         "canvas":{"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1}},
         "createdAt":1,"updatedAt":2,"deletedAt":3})"},
    {"canvas null and statusColors null",
     R"({"id":"p4","name":"D","kind":"text","folderId":null,"textColor":null,"fillColor":null,
         "statusColors":null,"content":{"type":"doc"},"canvas":null,"createdAt":1,"updatedAt":2})"},
    {"daily note with status colours",
     R"({"id":"daily-2026-03-14","name":"14 March 2026","kind":"text","folderId":null,"textColor":null,
         "fillColor":null,"statusColors":{"not_started":"#aaaaaa","done":"#bbbbbb"},"dateKey":"2026-03-14",
         "content":{"type":"doc"},"createdAt":1,"updatedAt":2})"},
    {"dateKey null",
     R"({"id":"p5","name":"E","folderId":null,"textColor":null,"fillColor":null,"dateKey":null,
         "content":{"type":"doc"},"createdAt":1,"updatedAt":2})"},
    {"unknown members after the known ones, in their order",
     R"({"id":"p6","name":"F","folderId":null,"textColor":null,"fillColor":null,"content":{"type":"doc"},
         "createdAt":1,"updatedAt":2,"zeta":1,"alpha":{"nested":[1,2]},"mid":null})"},
};

TEST(RecordsJsonTest, ProjectRowsRoundTrip) {
  for (const auto& c : kProjectRows) {
    SCOPED_TRACE(c.name);
    Json row = parse(c.row);
    ReadWarnings warnings;
    auto p = projectFromJson(row, &warnings);
    ASSERT_TRUE(p.ok()) << p.message();
    // The streamed front() is evaluated only when the check fails, which means that there is a
    // warning to show.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Dumps are compared instead of values so that a changed member order fails as well.
    EXPECT_EQ(toJson(p.value()).dump(), row.dump());
    // And the record survives a second trip unchanged.
    auto again = projectFromJson(toJson(p.value()));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), p.value());
  }
}

TEST(RecordsJsonTest, ProjectAbsentAndNullStayDistinct) {
  // Holds just an id, a name and the two instants, so the other members have to be filled in by
  // the reader without a trace in the tri-state fields.
  auto absent = projectFromJson(parse(R"({"id":"a","name":"n","createdAt":1,"updatedAt":1})")).value();
  auto nulls = projectFromJson(parse(
      R"({"id":"a","name":"n","kind":null,"statusColors":null,"dateKey":null,"canvas":null,"deletedAt":null,
          "createdAt":1,"updatedAt":1})")).value();
  EXPECT_TRUE(absent.kind.isAbsent());
  EXPECT_TRUE(nulls.kind.isNull());
  EXPECT_TRUE(absent.statusColors.isAbsent());
  EXPECT_TRUE(nulls.statusColors.isNull());
  EXPECT_TRUE(absent.dateKey.isAbsent());
  EXPECT_TRUE(nulls.dateKey.isNull());
  EXPECT_TRUE(absent.canvas.isAbsent());
  EXPECT_TRUE(nulls.canvas.isNull());
  EXPECT_TRUE(absent.deletedAt.isAbsent());
  EXPECT_TRUE(nulls.deletedAt.isNull());
  // Equality sees the difference between absent and null, although both projects behave alike
  // below.
  EXPECT_NE(absent, nulls);
  // Both are live text projects all the same.
  EXPECT_TRUE(absent.isLive());
  EXPECT_TRUE(nulls.isLive());
  EXPECT_EQ(effectiveKind(absent), ProjectKind::kText);
  EXPECT_EQ(effectiveKind(nulls), ProjectKind::kText);
  Json out = toJson(absent);
  // Absent fields must not show up as null when written. "tasks" is missing for another reason:
  // the default form of toJson leaves it out.
  for (const char* key : {"kind", "statusColors", "dateKey", "canvas", "deletedAt", "tasks"}) {
    EXPECT_FALSE(out.contains(key)) << key;
  }
}

TEST(RecordsJsonTest, EmptyStatusColorMapIsWrittenAsNull) {
  Project p = newTextProject("x", 1);
  // An empty map is a third way to say "no colours" and is written as null, so it does not come
  // back as an empty map.
  p.statusColors = StatusColorMap{};
  EXPECT_TRUE(toJson(p).at("statusColors").is_null());
}

TEST(RecordsJsonTest, ProjectWithTasksFormCarriesTasksInOrder) {
  Project p = newTextProject("x", 1);
  // The ids are deliberately out of order, so a reader or writer that sorted the tasks would fail
  // the comparison with p below.
  p.tasks = {newTask("t2", "m2", "second", 5), newTask("t1", "m1", "first", 6)};
  Json row = toJson(p);
  EXPECT_FALSE(row.contains("tasks"));
  // Tasks are written only when this form is asked for; the plain row above drops them, so it
  // cannot rebuild the whole project.
  Json full = toJson(p, ProjectForm::kWithTasks);
  ASSERT_EQ(full.at("tasks").size(), 2u);
  auto back = projectFromJson(full).value();
  EXPECT_EQ(back, p);
  // Stops the test before the next line would dereference a null pointer; findTask returns null
  // for an unknown id.
  ASSERT_NE(back.findTask("t1"), nullptr);
  EXPECT_EQ(back.findTask("t1")->text, "first");
  EXPECT_EQ(back.findTask("nope"), nullptr);
}

// TaskTriStatesReadAsSpecified picks rows 0, 3 and 4 by index, so add new rows at the end.
const RoundTripCase kTaskRows[] = {
    {"new task without dueHasTime or projectId",
     R"({"id":"t1","text":"Do it","markId":"m1","status":"not_started","priority":"medium","dueDate":null,
         "createdAt":10,"completedAt":null,"updatedAt":10})"},
    {"old row without updatedAt, with projectId",
     R"({"id":"t2","text":"x","markId":"m2","status":"done","priority":"high","dueDate":1773521999999,
         "createdAt":10,"completedAt":20,"projectId":"p1"})"},
    {"dueHasTime false, updatedAt null",
     R"({"id":"t3","text":"x","markId":"m3","status":"in_progress","priority":"low","dueDate":5,
         "dueHasTime":false,"createdAt":10,"completedAt":null,"updatedAt":null,"projectId":"p1"})"},
    {"dueHasTime null, projectId null",
     R"({"id":"t4","text":"x","markId":"m4","status":"not_started","priority":"medium","dueDate":5,
         "dueHasTime":null,"createdAt":10,"completedAt":null,"projectId":null})"},
    {"dueHasTime true and unknown members",
     R"({"id":"t5","text":"x","markId":"m5","status":"not_started","priority":"medium","dueDate":5,
         "dueHasTime":true,"createdAt":10,"completedAt":null,"updatedAt":11,"projectId":"p1",
         "tags":["a"],"assignee":"me"})"},
};

TEST(RecordsJsonTest, TaskRowsRoundTrip) {
  for (const auto& c : kTaskRows) {
    SCOPED_TRACE(c.name);
    Json row = parse(c.row);
    ReadWarnings warnings;
    auto t = taskFromJson(row, &warnings);
    ASSERT_TRUE(t.ok()) << t.message();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(toJson(t.value()).dump(), row.dump());
  }
}

TEST(RecordsJsonTest, TaskTriStatesReadAsSpecified) {
  auto t = taskFromJson(parse(kTaskRows[0].row)).value();
  EXPECT_TRUE(t.dueHasTime.isAbsent());
  // Absent and null both mean that the due date has no time of day; only a stored true, as in t5,
  // turns it on.
  EXPECT_FALSE(t.hasDueTime());
  EXPECT_TRUE(t.projectId.isAbsent());
  auto t4 = taskFromJson(parse(kTaskRows[3].row)).value();
  EXPECT_TRUE(t4.dueHasTime.isNull());
  EXPECT_FALSE(t4.hasDueTime());
  EXPECT_TRUE(t4.projectId.isNull());
  auto t5 = taskFromJson(parse(kTaskRows[4].row)).value();
  EXPECT_TRUE(t5.hasDueTime());
  // Members the reader does not know are collected here in their original order, which is what
  // lets the round trip write them back.
  EXPECT_EQ(t5.extra_.dump(), R"({"tags":["a"],"assignee":"me"})");
}

const RoundTripCase kFolderRows[] = {
    {"new folder", R"({"id":"f1","name":"Work","isOpen":true,"parentId":null,"createdAt":1})"},
    {"nested, upgraded, trashed",
     R"({"id":"f2","name":"Sub","isOpen":false,"parentId":"f1","createdAt":1,"updatedAt":1,"deletedAt":9})"},
    {"deletedAt null and an unknown member",
     R"({"id":"f3","name":"X","isOpen":true,"parentId":null,"createdAt":1,"deletedAt":null,"icon":"star"})"},
};

TEST(RecordsJsonTest, FolderRowsRoundTrip) {
  for (const auto& c : kFolderRows) {
    SCOPED_TRACE(c.name);
    Json row = parse(c.row);
    auto f = folderFromJson(row);
    ASSERT_TRUE(f.ok()) << f.message();
    EXPECT_EQ(toJson(f.value()).dump(), row.dump());
  }
}

TEST(RecordsJsonTest, FolderFromFirstSchemaHasNullParent) {
  // parentId is a plain optional, so a row without it and a row with null read the same, and it is
  // written as null. Such an old row gains a member on its first rewrite, unlike one with an
  // absent tri-state field.
  auto f = folderFromJson(parse(R"({"id":"f1","name":"Old","isOpen":true,"createdAt":1})")).value();
  EXPECT_EQ(f.parentId, std::nullopt);
  EXPECT_TRUE(toJson(f).at("parentId").is_null());
  EXPECT_TRUE(f.isLive());
}

TEST(RecordsJsonTest, RowsWithoutUsableIdAreErrors) {
  // The first three are not objects at all; the others lack an id or have one that is not a
  // string. An id is the one thing a row cannot do without, so no default is used for it.
  const char* rows[] = {"[]", "null", "\"p\"", "{}", R"({"id":5})", R"({"id":null,"name":"x"})"};
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    Json j = parse(row);
    EXPECT_FALSE(projectFromJson(j).ok());
    EXPECT_FALSE(taskFromJson(j).ok());
    EXPECT_FALSE(folderFromJson(j).ok());
  }
  EXPECT_EQ(projectFromJson(parse("{}")).message(), "project row has no string id");
}

// Wrong-typed fields take their defaults (with a warning) instead of failing the row.
TEST(RecordsJsonTest, WrongTypedTaskFieldsFallBack) {
  ReadWarnings warnings;
  auto t = taskFromJson(parse(R"({"id":"t","text":7,"markId":[],"status":"finished","priority":3,
      "dueDate":"tomorrow","dueHasTime":1,"createdAt":"x","completedAt":{},"updatedAt":"y","projectId":4})"),
                        &warnings);
  ASSERT_TRUE(t.ok());
  const Task& task = t.value();
  EXPECT_EQ(task.text, "");
  EXPECT_EQ(task.markId, "");
  // "finished" is a string but not a known status, and it falls back just like a value of the
  // wrong type.
  EXPECT_EQ(task.status, TaskStatus::kNotStarted);
  EXPECT_EQ(task.priority, TaskPriority::kMedium);
  EXPECT_EQ(task.dueDate, std::nullopt);
  EXPECT_EQ(task.dueHasTime, TriState<bool>(true));  // counted by its truth
  EXPECT_EQ(task.createdAt, 0);
  EXPECT_EQ(task.completedAt, std::nullopt);
  // Fields with three states fall back to absent, not null, so the bad value is not written back
  // as an explicit null.
  EXPECT_TRUE(task.updatedAt.isAbsent());
  EXPECT_TRUE(task.projectId.isAbsent());
  // One warning for each of the ten bad fields, including dueHasTime, whose 1 was still put to use
  // as true.
  EXPECT_EQ(warnings.size(), 10u);
  EXPECT_NE(warnings[0].find("task t:"), std::string::npos) << warnings[0];
}

TEST(RecordsJsonTest, WrongTypedProjectFieldsFallBack) {
  ReadWarnings warnings;
  auto p = projectFromJson(parse(R"({"id":"p","name":null,"kind":"board","folderId":3,"textColor":false,
      "statusColors":{"done":"#111111","later":"#222222","in_progress":5},"dateKey":20260314,
      "tasks":[{"id":"t1"},{"noid":true},7],"createdAt":1.9e3,"updatedAt":"z","deletedAt":"yesterday"})"),
                           &warnings);
  ASSERT_TRUE(p.ok());
  const Project& project = p.value();
  EXPECT_EQ(project.name, "Untitled Project");
  // An unknown kind is dropped like a wrong type, and a project without a kind counts as text.
  EXPECT_TRUE(project.kind.isAbsent());
  EXPECT_EQ(effectiveKind(project), ProjectKind::kText);
  EXPECT_EQ(project.folderId, std::nullopt);
  EXPECT_EQ(project.textColor, std::nullopt);
  ASSERT_TRUE(project.statusColors.hasValue());
  // The map is filtered entry by entry: "later" is no known status and 5 is no colour string, so
  // just the entry for "done" remains.
  EXPECT_EQ(project.statusColors.value(), (StatusColorMap{{TaskStatus::kDone, "#111111"}}));
  EXPECT_TRUE(project.dateKey.isAbsent());
  // One bad task does not spoil the list: the object without an id and the bare 7 are left out,
  // and t1 stays.
  ASSERT_EQ(project.tasks.size(), 1u);
  // Instants may be written as floating-point numbers; 1.9e3 reads as 1900.
  EXPECT_EQ(project.createdAt, 1900);
  EXPECT_EQ(project.updatedAt, 1900);  // falls back to createdAt
  // An unreadable deletion time must not put the project in the trash, so it reads as absent and
  // the project stays live.
  EXPECT_TRUE(project.deletedAt.isAbsent());
  EXPECT_TRUE(project.isLive());
  // A lower bound, so that finer reporting of the nested entries does not break the test.
  EXPECT_GE(warnings.size(), 10u);
}

TEST(RecordsJsonTest, FractionalAndHugeInstants) {
  auto t = taskFromJson(parse(R"({"id":"t","dueDate":1773521999999.7,"createdAt":1e300})")).value();
  // The fraction is cut off, not rounded; rounding would give 1773522000000, a whole second later
  // on the clock.
  EXPECT_EQ(t.dueDate, 1773521999999);
  EXPECT_EQ(t.createdAt, 0);  // out of range reads as the default
}

}  // namespace
}  // namespace velmora::store
