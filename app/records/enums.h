// The enumerations of the records and their stored string forms.
//
// Stored values are these exact lower-snake / camel strings; the k* arrays list
// the values in display order. parse* returns nullopt for anything else.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velmora::store {

enum class TaskStatus { kNotStarted, kInProgress, kDone };          // not_started, in_progress, done
enum class TaskPriority { kLow, kMedium, kHigh };                   // low, medium, high
enum class ProjectKind { kText, kCanvas };                          // text, canvas
enum class ViewName { kProject, kDashboard, kAllTasks, kTrash, kDecompose };  // project, dashboard, allTasks, trash, decompose
enum class Theme { kSystem, kDark, kLight };                        // system, dark, light
enum class ReminderOffset { kAtDue, kOneHour, kOneDay };            // atDue, 1h, 1d

inline constexpr std::array<TaskStatus, 3> kTaskStatuses = {TaskStatus::kNotStarted, TaskStatus::kInProgress,
                                                            TaskStatus::kDone};
inline constexpr std::array<TaskPriority, 3> kTaskPriorities = {TaskPriority::kLow, TaskPriority::kMedium,
                                                                TaskPriority::kHigh};
inline constexpr std::array<ProjectKind, 2> kProjectKinds = {ProjectKind::kText, ProjectKind::kCanvas};
inline constexpr std::array<ViewName, 5> kViewNames = {ViewName::kProject, ViewName::kDashboard, ViewName::kAllTasks,
                                                       ViewName::kTrash, ViewName::kDecompose};
inline constexpr std::array<Theme, 3> kThemes = {Theme::kSystem, Theme::kDark, Theme::kLight};
inline constexpr std::array<ReminderOffset, 3> kReminderOffsets = {ReminderOffset::kAtDue, ReminderOffset::kOneHour,
                                                                   ReminderOffset::kOneDay};

inline constexpr TaskStatus kDefaultTaskStatus = TaskStatus::kNotStarted;
inline constexpr TaskPriority kDefaultTaskPriority = TaskPriority::kMedium;
inline constexpr ProjectKind kDefaultProjectKind = ProjectKind::kText;
inline constexpr ViewName kDefaultViewName = ViewName::kProject;
inline constexpr Theme kDefaultTheme = Theme::kSystem;

std::string_view toString(TaskStatus v);
std::string_view toString(TaskPriority v);
std::string_view toString(ProjectKind v);
std::string_view toString(ViewName v);
std::string_view toString(Theme v);
std::string_view toString(ReminderOffset v);

std::optional<TaskStatus> parseTaskStatus(std::string_view s);
std::optional<TaskPriority> parseTaskPriority(std::string_view s);
std::optional<ProjectKind> parseProjectKind(std::string_view s);
std::optional<ViewName> parseViewName(std::string_view s);
std::optional<Theme> parseTheme(std::string_view s);
std::optional<ReminderOffset> parseReminderOffset(std::string_view s);

// Catalogue key of the display label: "status." / "priority." + value.
std::string_view labelKey(TaskStatus v);
std::string_view labelKey(TaskPriority v);

}  // namespace velmora::store
