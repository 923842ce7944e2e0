// AppSettings: the user's settings and remembered interface state.
//
// Each field is one row of the meta table whose key is the field name
// (kSettingsKeys) and whose value is the JSON form below.
//
// Reading from meta rows (settingsFromMeta*) is lenient and never fails:
//   - a key without a row takes the field's default;
//   - `allTasksViewSettings`, `notifications` and `mcp` are laid over their
//     default records member by member; `colors` likewise, with `status` and
//     `priority` merged key by key;
//   - booleans count by their JavaScript truth (0, "", null -> false; "no",
//     {}, [] -> true), at the top level and inside the records;
//   - any other wrong-typed or unknown value takes the default of that field
//     or member (and adds a warning when a ReadWarnings* is given);
//   - unknown members of the four object settings are kept in their `extra_`
//     and written back after the known ones.
//
// The merge* functions are the setters' rules for partial records (command
// arguments): strict, a wrong type is an error and nothing changes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/records/enums.h"
#include "app/records/read_warnings.h"

namespace velmora::store {

// Modes of the all-tasks view, in order.
inline constexpr std::array<std::string_view, 8> kAllTasksViewModes = {
    "default", "compact", "kanban", "timeline", "dueBuckets", "focus", "table", "cards"};
bool isAllTasksViewMode(std::string_view mode);

// UI languages; "" means detect.
inline constexpr std::array<std::string_view, 3> kLanguages = {"", "en", "ru"};
bool isLanguage(std::string_view code);

inline constexpr int kDefaultMcpPort = 8765;

struct AllTasksViewSettings {
  std::string viewMode = "default";  // one of kAllTasksViewModes
  bool compactMode = false;          // kept with the settings; no view reads it
  velmora::Json extra_ = velmora::Json::object();
  bool operator==(const AllTasksViewSettings&) const = default;
};

// User colours (#rrggbb); nullopt means the theme's default.
struct ColorSettings {
  std::array<std::optional<std::string>, 3> status;    // indexed by TaskStatus
  std::array<std::optional<std::string>, 3> priority;  // indexed by TaskPriority
  std::optional<std::string> overdue;
  velmora::Json extra_ = velmora::Json::object();

  std::optional<std::string>& of(TaskStatus s) { return status[static_cast<size_t>(s)]; }
  const std::optional<std::string>& of(TaskStatus s) const { return status[static_cast<size_t>(s)]; }
  std::optional<std::string>& of(TaskPriority p) { return priority[static_cast<size_t>(p)]; }
  const std::optional<std::string>& of(TaskPriority p) const { return priority[static_cast<size_t>(p)]; }
  bool operator==(const ColorSettings&) const = default;
};

struct NotificationSettings {
  bool enabled = false;
  std::vector<ReminderOffset> offsets = {ReminderOffset::kAtDue, ReminderOffset::kOneDay};
  velmora::Json extra_ = velmora::Json::object();
  bool operator==(const NotificationSettings&) const = default;
};

struct McpSettings {
  bool enabled = false;
  int port = kDefaultMcpPort;
  std::string token;  // secret; never leaves the device
  velmora::Json extra_ = velmora::Json::object();
  bool operator==(const McpSettings&) const = default;
};

struct AppSettings {
  std::optional<std::string> activeProjectId;
  ViewName activeView = kDefaultViewName;
  Theme theme = kDefaultTheme;
  std::string language;  // "", "en" or "ru"
  std::string timezone;  // IANA zone name; "" means the device's zone
  AllTasksViewSettings allTasksViewSettings;
  bool taskPanelCollapsed = false;
  bool showTaskContext = false;
  ColorSettings colors;
  NotificationSettings notifications;
  bool pushEnabled = false;
  McpSettings mcp;
  bool canvasSnap = false;
  bool onboardingBasicDone = false;
  bool onboardingAdvancedDone = false;

  bool operator==(const AppSettings&) const = default;
};

// The meta keys of the settings fields, in field order.
inline constexpr std::array<std::string_view, 15> kSettingsKeys = {
    "activeProjectId",     "activeView",      "theme",        "language",    "timezone",
    "allTasksViewSettings", "taskPanelCollapsed", "showTaskContext", "colors", "notifications",
    "pushEnabled",          "mcp",             "canvasSnap",   "onboardingBasicDone", "onboardingAdvancedDone"};
bool isSettingsKey(std::string_view key);

// JavaScript truthiness of a stored value: false, 0, NaN, "", null -> false.
bool jsTruthy(const velmora::Json& v);

using MetaRows = std::vector<std::pair<std::string, velmora::Json>>;
// Returns the value stored under a key, or nullptr when there is no row.
using MetaLookup = std::function<const velmora::Json*(std::string_view key)>;

AppSettings settingsFromMeta(const MetaLookup& lookup, ReadWarnings* warnings = nullptr);
// Rows as (key, value); keys that are not settings keys are ignored. When a key
// repeats, the last row wins.
AppSettings settingsFromMetaRows(const MetaRows& rows, ReadWarnings* warnings = nullptr);
// A JSON object key -> value (the `meta` member of a backup); a non-object
// gives the defaults.
AppSettings settingsFromMetaObject(const velmora::Json& meta, ReadWarnings* warnings = nullptr);

// Reads one meta row into `settings`. Returns false (and changes nothing) when
// `key` is not a settings key.
bool applySettingsRow(AppSettings& settings, std::string_view key, const velmora::Json& value,
                      ReadWarnings* warnings = nullptr);

// The stored value of one settings field; nullopt when `key` is not a settings key.
std::optional<velmora::Json> settingsValue(const AppSettings& settings, std::string_view key);
// One row per field, in kSettingsKeys order.
MetaRows settingsToMetaRows(const AppSettings& settings);

// JSON forms of the records (the stored meta values).
velmora::Json toJson(const AllTasksViewSettings& s);
velmora::Json toJson(const ColorSettings& s);
velmora::Json toJson(const NotificationSettings& s);
velmora::Json toJson(const McpSettings& s);
// Lenient readers used by settingsFromMeta: the stored value laid over the defaults.
AllTasksViewSettings allTasksViewSettingsFromStored(const velmora::Json& v, ReadWarnings* warnings = nullptr);
ColorSettings colorSettingsFromStored(const velmora::Json& v, ReadWarnings* warnings = nullptr);
NotificationSettings notificationSettingsFromStored(const velmora::Json& v, ReadWarnings* warnings = nullptr);
McpSettings mcpSettingsFromStored(const velmora::Json& v, ReadWarnings* warnings = nullptr);

// Setters' merges of a partial record (a JSON object) over the current one.
//   all-tasks view: viewMode a known mode, compactMode a boolean.
//   notifications:  enabled a boolean, offsets an array of known offsets.
//   mcp:            enabled a boolean, port an integer 1..65535, token a string.
//   colors:         status / priority objects whose members (known keys) are a
//                   colour string or null (null resets that key); overdue a
//                   string or null, replaced only when the patch has it.
// Unknown members of the patch are kept in `extra_`.
Result<AllTasksViewSettings> mergeAllTasksViewSettings(const AllTasksViewSettings& current,
                                                       const velmora::Json& patch);
Result<NotificationSettings> mergeNotificationSettings(const NotificationSettings& current,
                                                       const velmora::Json& patch);
Result<McpSettings> mergeMcpSettings(const McpSettings& current, const velmora::Json& patch);
Result<ColorSettings> mergeColorSettings(const ColorSettings& current, const velmora::Json& patch);

}  // namespace velmora::store
