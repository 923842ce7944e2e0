// The setters' merges of partial settings records: checked before anything is
// taken, merged member by member (colour maps key by key).
#include <gtest/gtest.h>

#include "app/records/settings.h"

namespace velmora::store {
namespace {

TEST(SettingsMergeTest, ColorsMergeKeyByKeyAndNullResets) {
  // Each group starts with something the patch does not mention, so a merge that replaced a whole
  // map instead of single keys would lose a colour and fail.
  ColorSettings current;
  current.of(TaskStatus::kDone) = "#111111";
  current.of(TaskStatus::kInProgress) = "#222222";
  current.of(TaskPriority::kLow) = "#333333";
  current.overdue = "#444444";

  // Within status, done is null and is reset, not_started is added, and in_progress is not named
  // and keeps #222222. The priority map is missing from the patch and stays whole.
  auto r = mergeColorSettings(current, Json::parse(R"({"status":{"done":null,"not_started":"#555555"}})"));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r.value().of(TaskStatus::kDone), std::nullopt);
  EXPECT_EQ(r.value().of(TaskStatus::kNotStarted), "#555555");
  EXPECT_EQ(r.value().of(TaskStatus::kInProgress), "#222222");
  EXPECT_EQ(r.value().of(TaskPriority::kLow), "#333333");
  EXPECT_EQ(r.value().overdue, "#444444");  // replaced only when the patch has it

  // A present null clears overdue, whereas the patch above lacked the member and left it alone.
  auto o = mergeColorSettings(current, Json::parse(R"({"overdue":null})"));
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.value().overdue, std::nullopt);
  EXPECT_EQ(o.value().of(TaskStatus::kDone), "#111111");
}

TEST(SettingsMergeTest, MergesOverTheCurrentRecord) {
  NotificationSettings n;
  auto nr = mergeNotificationSettings(n, Json::parse(R"({"enabled":true})"));
  ASSERT_TRUE(nr.ok());
  EXPECT_TRUE(nr.value().enabled);
  // A member missing from the patch keeps the value of the current record, here the default
  // offsets.
  EXPECT_EQ(nr.value().offsets, n.offsets);
  auto no = mergeNotificationSettings(n, Json::parse(R"({"offsets":["1d","1d","1h"]})"));
  ASSERT_TRUE(no.ok());
  // A list replaces the old one instead of being added to it, and repeats are dropped: 1d, 1d, 1h
  // becomes 1d, 1h.
  EXPECT_EQ(no.value().offsets, (std::vector<ReminderOffset>{ReminderOffset::kOneDay, ReminderOffset::kOneHour}));

  McpSettings m;
  m.token = "keep";
  auto mr = mergeMcpSettings(m, Json::parse(R"({"enabled":true,"port":9001})"));
  ASSERT_TRUE(mr.ok());
  EXPECT_EQ(mr.value().port, 9001);
  // Turning the server on or moving its port must not lose the token, since the patch does not
  // name it.
  EXPECT_EQ(mr.value().token, "keep");
  EXPECT_TRUE(mr.value().enabled);

  AllTasksViewSettings v;
  v.compactMode = true;
  auto vr = mergeAllTasksViewSettings(v, Json::parse(R"({"viewMode":"kanban"})"));
  ASSERT_TRUE(vr.ok());
  EXPECT_EQ(vr.value().viewMode, "kanban");
  // The current value is true, unlike a fresh record's, so the check shows that the merge starts
  // from the record passed in and not from the defaults.
  EXPECT_TRUE(vr.value().compactMode);
}

TEST(SettingsMergeTest, WrongTypesAreErrorsAndChangeNothing) {
  struct Case {
    const char* record;
    const char* patch;
    const char* error;
  };
  // The record column picks the merge function to call. The mcp row with enabled and token mixes a
  // good member with a bad one, and the result must still be the error. Port 70000 has the right
  // type but lies above 65535.
  const Case cases[] = {
      {"view", R"({"viewMode":"gallery"})",
       "allTasksViewSettings.viewMode must be one of default, compact, kanban, timeline, dueBuckets, focus, table, "
       "cards"},
      {"view", R"({"compactMode":1})", "allTasksViewSettings.compactMode must be a boolean"},
      {"view", R"("kanban")", "allTasksViewSettings must be an object"},
      {"notifications", R"({"enabled":"true"})", "notifications.enabled must be a boolean"},
      {"notifications", R"({"offsets":["2h"]})", "notifications.offsets: each offset must be one of atDue, 1h, 1d"},
      {"notifications", R"({"offsets":"1h"})", "notifications.offsets must be a list"},
      {"mcp", R"({"port":"8765"})", "mcp.port must be a whole number from 1 to 65535"},
      {"mcp", R"({"port":70000})", "mcp.port must be a whole number from 1 to 65535"},
      {"mcp", R"({"enabled":true,"token":5})", "mcp.token must be a string"},
      {"colors", R"({"status":{"done":"green"}})", "colors.status.done must be a #rrggbb colour or null"},
      {"colors", R"({"status":{"finished":"#000000"}})", "colors.status: \"finished\" is not a key"},
      {"colors", R"({"priority":["#000000"]})", "colors.priority must be an object"},
      {"colors", R"({"overdue":"#fff"})", "colors.overdue must be a #rrggbb colour or null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    Json patch = Json::parse(c.patch);
    // Held as a std::string so that the comparisons below compare text; comparing two char
    // pointers would compare addresses.
    std::string record = c.record;
    // Starts empty, and a misspelt record name would match none of the branches. The case then
    // fails, because no expected error is empty.
    std::string message;
    if (record == "view") message = mergeAllTasksViewSettings({}, patch).message();
    if (record == "notifications") message = mergeNotificationSettings({}, patch).message();
    if (record == "mcp") message = mergeMcpSettings({}, patch).message();
    if (record == "colors") message = mergeColorSettings({}, patch).message();
    EXPECT_EQ(message, c.error);
  }
}

}  // namespace
}  // namespace velmora::store
