// StoreDelta: what one store action changed, sent to the pages as the event
// "store:changed" so that the page's mirror stays equal to the core's state
// without receiving the project list again.
//
// Payload (every member optional; absent means "unchanged"):
//   {
//     "replacedAll": true,          // everything changed (hydrate, a remote
//                                   // sync's reload, a backup import): read the
//                                   // state again with getSnapshot and
//                                   // getAllTasks; nothing else is sent with it.
//                                   // The state itself is not sent: building it
//                                   // would block the core loop for every
//                                   // change of the whole library, page or not
//     "projects":        ListDelta, // live projects
//     "trashedProjects": ListDelta,
//     "folders":         ListDelta, // live folders
//     "trashedFolders":  ListDelta,
//     "tasks": { "<projectId>": ListDelta },   // tasks of a project of either list
//     "fields": { "<name>": value },           // settings, remoteSyncTick, hydrated,
//                                              // hydrationError, in mirror form
//     "contentChanged": [ids],                 // refetch with getProjectContent
//     "canvasChanged":  [ids]                  //   when shown
//   }
//   ListDelta = { "remove": [ids], "upsert": [records], "order": [ids] }
//
// The mirror applies a ListDelta in this order:
//   1. remove: drop the records with these ids;
//   2. upsert: replace the record with the same id in place, or append it at
//      the end when the list has none (entries come in list order);
//   3. order: when present, the full list of ids in their new order.
// Project records are projectMirrorJson: metadata and task counts always;
// `tasks` only when the project entered the list (new, restored, trashed,
// reloaded) — otherwise the mirror keeps its tasks and applies "tasks"
// deltas. A project whose tasks changed is upserted too, so its counts
// follow. Task deltas of a project that entered a list in the same delta are
// not sent.
//
// A keystroke-rate updateProjectContent therefore costs one project's
// metadata (updatedAt) and one id in contentChanged.
//
// Thread: the core loop, inside ProjectStore.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/store/store_state.h"

namespace velmora::store {

inline constexpr std::string_view kStoreChangedEvent = "store:changed";

enum class StoreList { kProjects, kTrashedProjects, kFolders, kTrashedFolders };

class StoreDelta {
 public:
  // A record's metadata changed in `list`, or it is new there.
  void upserted(StoreList list, const std::string& id);
  // A project is new in `list`: send it with its tasks.
  void entered(StoreList list, const std::string& id);
  void removed(StoreList list, const std::string& id);
  void reordered(StoreList list);

  void taskUpserted(const std::string& projectId, const std::string& taskId);
  void taskRemoved(const std::string& projectId, const std::string& taskId);
  void tasksReordered(const std::string& projectId);

  void field(std::string_view name);
  void contentChanged(const std::string& projectId);
  void canvasChanged(const std::string& projectId);
  void replacedAll();

  bool empty() const;
  void clear() { *this = StoreDelta(); }
  // The payload, read from the state as it is now.
  Json build(const StoreState& state) const;

 private:
  struct ListChanges {
    std::set<std::string> upserts, entered;
    std::vector<std::string> removes;
    bool reordered = false;
    bool empty() const { return upserts.empty() && removes.empty() && !reordered; }
  };
  struct TaskChanges {
    std::set<std::string> upserts;
    std::vector<std::string> removes;
    bool reordered = false;
  };

  ListChanges lists_[4];
  std::map<std::string, TaskChanges> tasks_;
  std::set<std::string> fields_;
  std::set<std::string> content_, canvas_;
  bool replacedAll_ = false;
};

}  // namespace velmora::store
