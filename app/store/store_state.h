// StoreState: everything ProjectStore holds, and its mirror form — the JSON
// the page's store mirror keeps (getSnapshot, and the entries of
// store:changed deltas).
//
// In the mirror form a project carries its metadata, its task counts
// (`taskCount`: its task records; `doneCount`: those with status done) and
// its tasks, but never its `content` or `canvas` (fetched on demand with
// getProjectContent); the settings fields sit at the top level beside the
// lists. The page draws every count from these two numbers, so it need not
// walk a library's tasks.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/records/folder.h"
#include "app/records/project.h"
#include "app/records/settings.h"

namespace velmora::store {

struct StoreState {
  std::vector<Project> projects;  // live, in the user's order, with tasks
  std::vector<Folder> folders;    // live; each parent's children in the user's order
  std::vector<Project> trashedProjects;
  std::vector<Folder> trashedFolders;
  AppSettings settings;        // activeProjectId ... onboardingAdvancedDone
  int64_t remoteSyncTick = 0;  // only grows
  bool hydrated = false;
  bool hydrationError = false;
};

// The scalar (non-list) fields: the settings keys, then these.
inline constexpr std::string_view kFieldRemoteSyncTick = "remoteSyncTick";
inline constexpr std::string_view kFieldHydrated = "hydrated";
inline constexpr std::string_view kFieldHydrationError = "hydrationError";

// A project without content and canvas, with its task counts; with its tasks
// when `withTasks`.
Json projectMirrorJson(const Project& project, bool withTasks = true);
// The value of one scalar field; null for an unknown name.
Json fieldMirrorJson(const StoreState& state, std::string_view field);
// Every field: the four lists, the settings, remoteSyncTick, hydrated,
// hydrationError. Without `withTasks` the projects carry only their counts:
// a large library's tasks are most of its size, and a page draws its lists
// before it needs them (tasksMirrorJson brings them).
Json stateMirrorJson(const StoreState& state, bool withTasks = true);
// {"tasks": {projectId: [tasks]}, "next": id or null}: the projects of both
// lists whose ids sort after `after` ("" for the first), in id order, until
// at least `minTasks` tasks are in; `next` is the last id sent when more
// projects follow. A window costs its own size plus a sort of the ids.
Json tasksMirrorJson(const StoreState& state, const std::string& after = "",
                     int64_t minTasks = std::numeric_limits<int64_t>::max());

}  // namespace velmora::store
