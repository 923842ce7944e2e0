// AppSettings from meta rows: defaults for missing rows, member-by-member
// merges over the default records, JavaScript truth for booleans, and
// malformed values that fall back instead of failing.
#include <gtest/gtest.h>

#include "app/records/settings.h"

namespace velmora::store {
namespace {

// Parses a literal that stands for the stored rows as one object, with a member per key. Warnings
// are optional, and most callers here leave them out.
AppSettings fromMeta(const char* object, ReadWarnings* warnings = nullptr) {
  return settingsFromMetaObject(Json::parse(object), warnings);
}

TEST(SettingsMetaTest, NoRowsGiveTheDefaults) {
  AppSettings s = settingsFromMetaRows({});
  // Compares whole records first; the single checks after it pin the default values themselves,
  // which equality with AppSettings{} could not do.
  EXPECT_EQ(s, AppSettings{});
  EXPECT_EQ(s.activeProjectId, std::nullopt);
  EXPECT_EQ(s.activeView, ViewName::kProject);
  EXPECT_EQ(s.theme, Theme::kSystem);
  EXPECT_EQ(s.language, "");
  EXPECT_EQ(s.timezone, "");
  EXPECT_EQ(s.allTasksViewSettings.viewMode, "default");
  EXPECT_FALSE(s.notifications.enabled);
  EXPECT_EQ(s.notifications.offsets, (std::vector<ReminderOffset>{ReminderOffset::kAtDue, ReminderOffset::kOneDay}));
  EXPECT_FALSE(s.mcp.enabled);
  EXPECT_EQ(s.mcp.port, 8765);
  EXPECT_EQ(s.mcp.token, "");
  // No status has a colour of its own by default; an empty optional means that none was chosen.
  for (const auto& c : s.colors.status) EXPECT_EQ(c, std::nullopt);
  EXPECT_EQ(s.colors.overdue, std::nullopt);
  // Valid JSON that is not an object has no keys to read, so it gives the defaults instead of an
  // error.
  EXPECT_EQ(settingsFromMetaObject(Json::parse("[1,2]")), AppSettings{});
}

TEST(SettingsMetaTest, StoredValuesAreRead) {
  // The last three members are not settings but share the same storage. Their presence must not
  // disturb the values read from the others.
  AppSettings s = fromMeta(R"({"activeProjectId":"p1","activeView":"allTasks","theme":"dark","language":"ru",
      "timezone":"Europe/Moscow","taskPanelCollapsed":true,"showTaskContext":true,"pushEnabled":true,
      "canvasSnap":true,"onboardingBasicDone":true,"onboardingAdvancedDone":true,
      "projectOrder":["p1"],"taskOrder:p1":["t1"],"sync:cursor":{}})");
  EXPECT_EQ(s.activeProjectId, "p1");
  EXPECT_EQ(s.activeView, ViewName::kAllTasks);
  EXPECT_EQ(s.theme, Theme::kDark);
  EXPECT_EQ(s.language, "ru");
  EXPECT_EQ(s.timezone, "Europe/Moscow");
  EXPECT_TRUE(s.taskPanelCollapsed && s.showTaskContext && s.pushEnabled && s.canvasSnap);
  EXPECT_TRUE(s.onboardingBasicDone && s.onboardingAdvancedDone);
}

TEST(SettingsMetaTest, RecordsAreLaidOverTheirDefaults) {
  // Each record is stored with only some of its members, so every check below is either a stored
  // value or a default that filled a gap.
  AppSettings s = fromMeta(R"({
      "allTasksViewSettings":{"compactMode":true},
      "notifications":{"enabled":true},
      "mcp":{"token":"secret"},
      "colors":{"status":{"done":"#00ff00"},"priority":{"high":"#FF0000"}}})");
  EXPECT_EQ(s.allTasksViewSettings.viewMode, "default");
  EXPECT_TRUE(s.allTasksViewSettings.compactMode);
  EXPECT_TRUE(s.notifications.enabled);
  EXPECT_EQ(s.notifications.offsets.size(), 2u);  // default kept
  EXPECT_FALSE(s.mcp.enabled);
  EXPECT_EQ(s.mcp.port, 8765);
  EXPECT_EQ(s.mcp.token, "secret");
  // Colours keep the letter case in which they were stored: #FF0000 below is not lowered.
  EXPECT_EQ(s.colors.of(TaskStatus::kDone), "#00ff00");
  EXPECT_EQ(s.colors.of(TaskStatus::kNotStarted), std::nullopt);
  EXPECT_EQ(s.colors.of(TaskPriority::kHigh), "#FF0000");
  EXPECT_EQ(s.colors.of(TaskPriority::kLow), std::nullopt);
  EXPECT_EQ(s.colors.overdue, std::nullopt);
}

TEST(SettingsMetaTest, BooleansCountByTheirTruth) {
  struct Case {
    const char* value;
    bool truth;
  };
  // Follows JavaScript: zero, negative zero, null and the empty string are false, while a
  // non-empty string is true even if it reads "false", and so are an empty list and an empty
  // object.
  const Case cases[] = {
      {"true", true},  {"false", false}, {"1", true},    {"0", false},   {"-0.0", false}, {"0.5", true},
      {"\"\"", false}, {"\"no\"", true}, {"\"false\"", true}, {"null", false}, {"[]", true}, {"{}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Json v = Json::parse(c.value);
    EXPECT_EQ(jsTruthy(v), c.truth);
    // The same value goes in as a row of its own and as a member of a record, since both paths
    // must use the same idea of truth.
    AppSettings s = settingsFromMetaRows({{"canvasSnap", v}, {"notifications", Json{{"enabled", v}}}});
    EXPECT_EQ(s.canvasSnap, c.truth);
    EXPECT_EQ(s.notifications.enabled, c.truth);
  }
}

TEST(SettingsMetaTest, MalformedValuesFallBackToDefaults) {
  ReadWarnings warnings;
  // Each wrong value falls back by itself, so its valid neighbours are still read: overdue keeps
  // #abcdef although the priority map beside it is a number.
  AppSettings s = fromMeta(R"({"activeProjectId":42,"activeView":"calendar","theme":"purple","language":"de",
      "timezone":7,"allTasksViewSettings":"kanban","notifications":{"offsets":["1h","2h",3,"1h","atDue"]},
      "mcp":{"enabled":"yes","port":"8080","token":424242},
      "colors":{"status":{"done":"green","in_progress":"#12345g"},"priority":7,"overdue":"#abcdef"}})",
                           &warnings);
  EXPECT_EQ(s.activeProjectId, std::nullopt);
  EXPECT_EQ(s.activeView, ViewName::kProject);
  EXPECT_EQ(s.theme, Theme::kSystem);
  EXPECT_EQ(s.language, "");
  EXPECT_EQ(s.timezone, "");
  EXPECT_EQ(s.allTasksViewSettings, AllTasksViewSettings{});
  // From 1h, 2h, 3, 1h, atDue, the unknown string and the number are dropped and the repeat is
  // removed, which leaves 1h, atDue in the order of first appearance.
  EXPECT_EQ(s.notifications.offsets, (std::vector<ReminderOffset>{ReminderOffset::kOneHour, ReminderOffset::kAtDue}));
  EXPECT_TRUE(s.mcp.enabled);  // "yes" is truthy
  EXPECT_EQ(s.mcp.port, 8765);
  EXPECT_EQ(s.mcp.token, "");
  EXPECT_EQ(s.colors.of(TaskStatus::kDone), std::nullopt);
  EXPECT_EQ(s.colors.of(TaskStatus::kInProgress), std::nullopt);
  EXPECT_EQ(s.colors.overdue, "#abcdef");
  // A minimum, so further warnings for the same input do not break the test.
  EXPECT_GE(warnings.size(), 12u);
  // The bad token is a number found nowhere else in the input, so finding it in a warning means
  // the token's value was written out. Warnings must not reveal it.
  for (const auto& w : warnings) EXPECT_EQ(w.find("424242"), std::string::npos) << "token echoed: " << w;
}

TEST(SettingsMetaTest, McpPortMustBeAWholePortNumber) {
  struct Case {
    const char* port;
    int expected;
  };
  // What counts is the value, not how the number is written: 9000.0 is whole and accepted, while
  // 9000.5 is not rounded. The ends are checked too: 65535 passes, and 0 and 65536 fall back to
  // 8765.
  const Case cases[] = {{"9000", 9000}, {"9000.0", 9000}, {"9000.5", 8765}, {"0", 8765},
                        {"65535", 65535}, {"65536", 8765}, {"-1", 8765},      {"null", 8765}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(mcpSettingsFromStored(Json{{"port", Json::parse(c.port)}}).port, c.expected);
  }
}

TEST(SettingsMetaTest, MissingRowKeepsDefaultButLastRepeatedRowWins) {
  // Rows are applied in order, so the later theme overwrites the earlier one, and the key that is
  // not a setting is passed over.
  AppSettings s = settingsFromMetaRows({{"theme", "dark"}, {"theme", "light"}, {"unrelated", 5}});
  EXPECT_EQ(s.theme, Theme::kLight);
  AppSettings t;
  // The return value tells whether the key is a setting at all, which lets a caller handle other
  // rows differently.
  EXPECT_FALSE(applySettingsRow(t, "projectOrder", Json::array()));
  EXPECT_TRUE(applySettingsRow(t, "theme", "dark"));
  EXPECT_EQ(t.theme, Theme::kDark);
}

TEST(SettingsMetaTest, WriteThenReadGivesTheSameSettings) {
  AppSettings s;
  s.activeProjectId = "p9";
  s.activeView = ViewName::kDecompose;
  s.theme = Theme::kLight;
  s.language = "en";
  s.timezone = "America/New_York";
  s.allTasksViewSettings.viewMode = "dueBuckets";
  s.taskPanelCollapsed = true;
  s.colors.of(TaskStatus::kDone) = "#010203";
  s.colors.overdue = "#ffeedd";
  s.notifications.enabled = true;
  s.notifications.offsets = {ReminderOffset::kOneHour};
  // Filled by position, so these values depend on the order in which the fields of McpSettings are
  // declared.
  s.mcp = {true, 9100, "tok", Json::object()};
  s.onboardingBasicDone = true;
  MetaRows rows = settingsToMetaRows(s);
  // One row per settings key, including those left at their defaults, so reading the rows back
  // depends on no earlier state.
  ASSERT_EQ(rows.size(), kSettingsKeys.size());
  EXPECT_EQ(rows[0].first, "activeProjectId");
  EXPECT_EQ(settingsFromMetaRows(rows), s);
  EXPECT_EQ(settingsValue(s, "colors")->dump(),
            R"({"status":{"not_started":null,"in_progress":null,"done":"#010203"},)"
            R"("priority":{"low":null,"medium":null,"high":null},"overdue":"#ffeedd"})");
  EXPECT_EQ(settingsValue(s, "notifications")->dump(), R"({"enabled":true,"offsets":["1h"]})");
  EXPECT_EQ(settingsValue(s, "activeView")->dump(), R"("decompose")");
  // An unset project is a setting whose value is JSON null. A key that is no setting gives
  // nullopt, as in the last check, and the two must not be confused.
  EXPECT_EQ(settingsValue(AppSettings{}, "activeProjectId")->dump(), "null");
  EXPECT_EQ(settingsValue(s, "projectOrder"), std::nullopt);
}

TEST(SettingsMetaTest, UnknownMembersOfRecordsSurvive) {
  // Besides the known members, the record holds two that the settings code has no field for. They
  // must be carried along, or saving the settings would erase them. Comparing dumps also checks
  // the order.
  Json stored = Json::parse(R"({"enabled":true,"port":9000,"token":"t","bind":"127.0.0.1","extra":[1]})");
  McpSettings m = mcpSettingsFromStored(stored);
  EXPECT_EQ(toJson(m).dump(), stored.dump());
  Json view = Json::parse(R"({"viewMode":"table","compactMode":false,"sort":"due"})");
  EXPECT_EQ(toJson(allTasksViewSettingsFromStored(view)).dump(), view.dump());
}

}  // namespace
}  // namespace velmora::store
