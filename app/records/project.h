// Project: a rich-text document with its tasks, or a canvas board.
//
// JSON form (stored project rows, backup `projects`, the record of a sync row):
//   id, name, kind?, folderId, textColor, fillColor, statusColors?, dateKey?,
//   content, canvas?, [tasks], createdAt, updatedAt, deletedAt?,
// then unknown members (`extra_`) in their original order. "?" members are
// written only when present (absent stays absent, null stays null). `tasks` is
// written only with ProjectForm::kWithTasks; a stored row never has it.
// `content` is omitted when it is JSON null (a row without content).
//
// Reading (projectFromJson) is lenient; only a non-object or a missing /
// non-string `id` is an error:
//   name                        non-string -> "Untitled Project"
//   kind                        absent / null kept; "text" / "canvas" kept; other -> absent (reads as text)
//   folderId, textColor, fillColor   string -> value; else null
//   statusColors                absent / null kept; object -> the entries whose key is a status and
//                               whose value is a non-empty string; other -> absent
//   dateKey                     absent / null kept; string kept; other -> absent
//   content                     any JSON kept as is (absent -> JSON null)
//   canvas                      absent / null kept; any other JSON kept as is
//   tasks                       array -> each element read with taskFromJson (bad ones skipped); else empty
//   createdAt                   number -> value; else 0
//   updatedAt                   number -> value; else createdAt
//   deletedAt                   absent / null kept; number kept; other -> absent
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/records/enums.h"
#include "app/records/read_warnings.h"
#include "app/records/task.h"
#include "app/records/tri_state.h"

namespace velmora::store {

inline constexpr std::string_view kUntitledProject = "Untitled Project";
inline constexpr std::string_view kDailyIdPrefix = "daily-";

// Per-project status colour overrides; only statuses with a colour are present.
using StatusColorMap = std::map<TaskStatus, std::string>;

// A project's two large members, as its stored row holds them.
struct ProjectDocuments {
  velmora::Json content;          // the document tree; JSON null when the row has none
  TriState<velmora::Json> canvas;  // the board on canvas projects

  bool operator==(const ProjectDocuments&) const = default;
};

struct Project {
  std::string id;
  std::string name;
  TriState<ProjectKind> kind;           // absent reads as text (effectiveKind)
  std::optional<std::string> folderId;  // nullopt: root of the tree
  std::optional<std::string> textColor;
  std::optional<std::string> fillColor;
  TriState<StatusColorMap> statusColors;  // an empty map is written as null
  TriState<std::string> dateKey;          // present only on daily notes
  velmora::Json content;                  // the document tree
  TriState<velmora::Json> canvas;         // the board, on canvas projects
  std::vector<Task> tasks;                // in memory only, in the user's order
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  TriState<int64_t> deletedAt;  // a value: in the trash
  velmora::Json extra_ = velmora::Json::object();

  // The store's records hold no documents (ProjectStore::documents reads
  // them): these move them out, leaving `content` null and `canvas` absent.
  ProjectDocuments takeDocuments();
  void dropDocuments();
  void setDocuments(ProjectDocuments docs);

  bool isLive() const { return !deletedAt.hasValue(); }
  bool isTrashed() const { return deletedAt.hasValue(); }
  bool isDailyNote() const { return dateKey.hasValue(); }
  // nullptr when the project has no task with that id.
  const Task* findTask(std::string_view taskId) const;
  Task* findTask(std::string_view taskId);

  bool operator==(const Project&) const = default;
};

enum class ProjectForm {
  kRow,        // without `tasks` (database rows, backups, sync rows)
  kWithTasks,  // with `tasks` (each task in its own JSON form)
};

// `kind`, or text when absent or null.
ProjectKind effectiveKind(const Project& p);
// Whether the effective kinds are equal (tasks may only move between such projects).
bool sameKind(const Project& a, const Project& b);

// Accent colour from the id alone: h = 0; for each UTF-16 code unit c,
// h = int32(h * 31 + c); the colour is kAccentColors[|h| mod 7].
std::string_view projectAccentColor(std::string_view projectId);
extern const std::array<std::string_view, 7> kAccentColors;

// Documents of new projects.
velmora::Json emptyDocument();                     // one empty paragraph
velmora::Json titledDocument(std::string_view title);  // level-1 heading with `title`, then an empty paragraph
velmora::Json emptyBoard();                        // nodes [], edges [], viewport {x 0, y 0, zoom 1}

// Trims like JavaScript's String.prototype.trim (ASCII and Unicode white space).
std::string trimText(std::string_view s);
// The trimmed name, or `fallback` when that is empty.
std::string nameOr(std::string_view name, std::string_view fallback);

// Constructors. All set createdAt = updatedAt = nowMs, folderId / textColor /
// fillColor null (unless given), no tasks, and a new random id unless stated.
Project newTextProject(std::string_view name, int64_t nowMs, std::optional<std::string> folderId = std::nullopt);
Project newCanvasProject(std::string_view name, int64_t nowMs, std::optional<std::string> folderId = std::nullopt);
// Chat import and MCP: kind text, the caller's content, name fallback "Untitled Project".
Project newImportedProject(std::string_view name, velmora::Json content, std::optional<std::string> folderId,
                           int64_t nowMs);
// Named after the task's trimmed text, in the source's folder, without a kind member.
Project newProjectFromTask(const Task& task, const Project& source, int64_t nowMs);
// id "daily-" + dateKey, kind text, dateKey set, name and heading = `title`
// (the long date title in the UI language, computed by the caller).
Project newDailyNote(std::string_view dateKey, std::string_view title, int64_t nowMs);
std::string dailyNoteId(std::string_view dateKey);

// setProjectStatusColors: starting from `current` (or empty), each member of
// `changes` (status -> colour string or null) sets a non-empty colour or removes
// the status (null or ""). Unknown keys and wrong types are errors. The result
// is null when empty.
Result<TriState<StatusColorMap>> mergeStatusColors(const TriState<StatusColorMap>& current,
                                                   const velmora::Json& changes);
velmora::Json statusColorsToJson(const TriState<StatusColorMap>& colors);  // null for null or empty

Result<Project> projectFromJson(const velmora::Json& j, ReadWarnings* warnings = nullptr);
velmora::Json toJson(const Project& project, ProjectForm form = ProjectForm::kRow);

}  // namespace velmora::store
