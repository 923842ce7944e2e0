/*
 * Converts the record enumerations to their stored strings and back through constant tables.
 * toString and labelKey index a table by the enumerator's value, while the parse functions search
 * the same name table and turn the position found back into an enumerator. Table order must
 * therefore match the declaration order in the header, or both directions would agree with each
 * other but misread stored data.
 */
#include "app/records/enums.h"

namespace velmora::store {
namespace {

// One table per enumeration, indexed by the enumerator's value.
constexpr std::array<std::string_view, 3> kStatusNames = {"not_started", "in_progress", "done"};
constexpr std::array<std::string_view, 3> kPriorityNames = {"low", "medium", "high"};
constexpr std::array<std::string_view, 2> kKindNames = {"text", "canvas"};
constexpr std::array<std::string_view, 5> kViewNamesText = {"project", "dashboard", "allTasks", "trash", "decompose"};
constexpr std::array<std::string_view, 3> kThemeNames = {"system", "dark", "light"};
// Position carries the meaning: "1d" is at index 2, the value of ReminderOffset::kOneDay.
constexpr std::array<std::string_view, 3> kOffsetNames = {"atDue", "1h", "1d"};
// Written out in full so that labelKey can return a view of a literal, which lives as long as the
// program, with no string to build or own.
constexpr std::array<std::string_view, 3> kStatusLabelKeys = {"status.not_started", "status.in_progress",
                                                              "status.done"};
constexpr std::array<std::string_view, 3> kPriorityLabelKeys = {"priority.low", "priority.medium", "priority.high"};

// Compares exactly, with case: "high" matches index 2 of kPriorityNames and gives
// TaskPriority::kHigh, while "High" or an empty string gives nullopt.
template <typename E, size_t N>
std::optional<E> parseIn(const std::array<std::string_view, N>& names, std::string_view s) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == s) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

// The index is not range-checked, so `v` must be a declared enumerator; text from outside goes
// through the parse functions first.
std::string_view toString(TaskStatus v) { return kStatusNames[static_cast<size_t>(v)]; }
std::string_view toString(TaskPriority v) { return kPriorityNames[static_cast<size_t>(v)]; }
std::string_view toString(ProjectKind v) { return kKindNames[static_cast<size_t>(v)]; }
std::string_view toString(ViewName v) { return kViewNamesText[static_cast<size_t>(v)]; }
std::string_view toString(Theme v) { return kThemeNames[static_cast<size_t>(v)]; }
std::string_view toString(ReminderOffset v) { return kOffsetNames[static_cast<size_t>(v)]; }

std::optional<TaskStatus> parseTaskStatus(std::string_view s) { return parseIn<TaskStatus>(kStatusNames, s); }
std::optional<TaskPriority> parseTaskPriority(std::string_view s) { return parseIn<TaskPriority>(kPriorityNames, s); }
std::optional<ProjectKind> parseProjectKind(std::string_view s) { return parseIn<ProjectKind>(kKindNames, s); }
std::optional<ViewName> parseViewName(std::string_view s) { return parseIn<ViewName>(kViewNamesText, s); }
std::optional<Theme> parseTheme(std::string_view s) { return parseIn<Theme>(kThemeNames, s); }
std::optional<ReminderOffset> parseReminderOffset(std::string_view s) {
  return parseIn<ReminderOffset>(kOffsetNames, s);
}

std::string_view labelKey(TaskStatus v) { return kStatusLabelKeys[static_cast<size_t>(v)]; }
std::string_view labelKey(TaskPriority v) { return kPriorityLabelKeys[static_cast<size_t>(v)]; }

}  // namespace velmora::store
