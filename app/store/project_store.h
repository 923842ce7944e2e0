// ProjectStore: the single in-memory source of truth of the core. Every
// change of user data goes through one of its named actions.
//
// An action changes the state at once and synchronously, then starts the
// matching repository operations in the background (persistInBackground,
// each with its log label) without waiting for them. A failed write logs
// "[persist] <label> failed: <reason>" and shows the persistence toast once
// (ToastStore ignores a message already shown); the in-memory change stays.
// Project documents and canvas boards go through two debounced queues (100 ms
// from the first pending change, on the loop's clock), so keystroke-rate
// changes reach the database at most once per queue and period, each flush
// holding the latest value per project.
//
// After each action (outermost, when actions call actions) the store emits
// "store:changed" with a StoreDelta (store_delta.h) on the EventBus and calls
// every subscriber with the same payload.
//
// An id that names no record makes an action do nothing. Refused operations
// (folder cycles, cross-kind moves, missing tasks) log a console warning and
// change nothing.
//
// Ids that are fixed rather than random (daily notes "daily-<date>", the
// demo projects "proj-ws" …): when ensureDailyNote or initSeedData would
// create a record whose id lies in the trash, the trashed record is restored
// instead (as restoreProject does), so no two records share an id and nothing
// the user wrote is purged behind their back.
//
// Thread: the core loop only (every method, every callback). The loop, the
// database and the bus must outlive the store; completions that arrive after
// the store is gone are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/event_bus.h"
#include "app/core/event_loop.h"
#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/load_changes.h"
#include "app/db/project_repository.h"
#include "app/db/store_database.h"
#include "app/store/document_cache.h"
#include "app/store/store_delta.h"
#include "app/store/store_state.h"
#include "app/store/toast_store.h"

namespace velmora::store {

inline constexpr int64_t kWriteDebounceMs = 100;
inline constexpr std::string_view kPersistFailureToast =
    "Couldn't save your changes — they may be lost. Your browser storage may be full.";

struct ProjectStoreOptions {
  core::EventLoop* loop = nullptr;    // required
  StoreDatabase* database = nullptr;  // required; completions must run on `loop`
  core::EventBus* events = nullptr;   // optional: "store:changed", "toasts:changed"
  // Console lines ("[persist] …", "[store] …", warnings); empty: stderr.
  std::function<void(const std::string&)> log;
  // Writes the page's "velmora:theme" mirror; failures are the host's to ignore.
  std::function<void(std::string_view theme)> themeMirror;
  // The demo data's base instant T; empty: the clock's now at construction.
  std::optional<int64_t> startedAtMs;
};

// One item of addProjectsWithContent.
struct ContentItem {
  std::string title;
  Json content;
};

// One subtask of decomposeTask.
struct Subtask {
  std::string text;
  TaskPriority priority = kDefaultTaskPriority;
  std::optional<int64_t> dueDate;
  bool dueHasTime = false;
};

enum class FolderDeleteMode { kCascade, kDetach };

class ProjectStore {
 public:
  using Completion = std::function<void(const Status&)>;
  using Listener = std::function<void(const Json& delta)>;
  // Starts one repository operation; call `done` when it settles.
  using Operation = std::function<void(ProjectRepository&, Done done)>;

  explicit ProjectStore(ProjectStoreOptions options);
  ~ProjectStore();
  ProjectStore(const ProjectStore&) = delete;
  ProjectStore& operator=(const ProjectStore&) = delete;

  const StoreState& state() const { return state_; }
  ToastStore& toasts() { return toasts_; }
  int subscribe(Listener listener);
  void unsubscribe(int id);
  // The number of the last "store:changed" delta (its `seq`; 0 before the
  // first). Any thread: a command's reply carries it, so that the page can
  // wait until its mirror has applied what the command changed.
  uint64_t publishedSeq() const { return publishedSeq_.load(std::memory_order_acquire); }

  // --- Hydration and sync (store_hydrate.cc) ---
  // First load. Concurrent calls share one load; after a successful load it
  // completes at once. `done` gets the load's status.
  void hydrate(Completion done = {});
  // Reload after the sync engine stored remote rows. The open project wins
  // over its loaded row while it has a pending debounced write.
  void applyRemoteSync(Completion done = {});
  // The same merge, in place (store_remote_merge.cc): only the rows the pull
  // stored are read (through the writer thread, after the pull's writes) and
  // their records replaced, moved between the live and trashed lists or
  // removed, each announced in the delta. The open project keeps its record
  // while it has a pending write, and remoteSyncTick moves when its document
  // or board changed. Documents of changed projects are read again on next
  // use unless a write of them is in flight. Orders are re-applied from the
  // stored lists of what changed.
  void applyRemoteSync(RemoteChanges changes, Completion done = {});
  // How many loads hydrate has started (diagnostics, benchmarks).
  int hydrationLoadsStarted() const { return loadsStarted_; }

  // --- Projects (project_store_projects.cc) ---
  std::string addProject(std::string_view name, ProjectKind kind = ProjectKind::kText);
  std::optional<std::string> addProjectsWithContent(std::vector<ContentItem> items,
                                                    std::optional<std::string> folderName);
  void renameProject(const std::string& id, std::string_view name);
  void setActiveProject(std::optional<std::string> id);
  void updateProjectContent(const std::string& id, Json document);
  void updateProjectCanvas(const std::string& id, Json board);
  void setProjectTextColor(const std::string& id, std::optional<std::string> color);
  void setProjectFillColor(const std::string& id, std::optional<std::string> color);
  // REQUIRES nothing; a malformed map (unknown status, wrong type) is an
  // error and changes nothing.
  Status setProjectStatusColors(const std::string& id, const Json& statusColors);
  // daily_note.cc
  std::string ensureDailyNote(std::string_view dateKey);
  // seed_data.cc: the seven demo projects when there is no live project.
  void initSeedData();
  // The MCP executor's one write outside the actions.
  void raiseRemoteSyncTick();

  // --- Folders and placement (project_store_folders.cc) ---
  std::string addFolder(std::string_view name, std::optional<std::string> parentId);
  void renameFolder(const std::string& id, std::string_view name);
  void toggleFolder(const std::string& id);
  void ensureFolderPathOpen(const std::optional<std::string>& folderId);
  void moveProjectToFolder(const std::string& projectId, std::optional<std::string> folderId);
  void moveFolderToFolder(const std::string& id, std::optional<std::string> parentId);
  void reorderFolders(const std::optional<std::string>& parentId, const std::vector<std::string>& orderedIds);
  void reorderProjectsInFolder(const std::optional<std::string>& folderId, const std::vector<std::string>& orderedIds);

  // --- Trash (trash.cc) ---
  void deleteProject(const std::string& id);
  void deleteFolder(const std::string& id, FolderDeleteMode mode);
  void restoreProject(const std::string& id);
  void restoreFolder(const std::string& id);
  void permanentlyDeleteProject(const std::string& id);
  void permanentlyDeleteFolder(const std::string& id);
  void emptyTrash();

  // --- Tasks (task_actions.cc, task_moves.cc) ---
  std::optional<std::string> addTask(const std::string& projectId, const std::string& taskId, std::string_view text,
                                     const std::string& markId);
  void toggleTask(const std::string& projectId, const std::string& taskId);
  void deleteTask(const std::string& projectId, const std::string& taskId);
  void restoreTask(const std::string& projectId, Task task);
  void updateTaskDetails(const std::string& projectId, const std::string& taskId, const TaskPatch& patch);
  void massUpdateTasks(const std::string& projectId, const std::vector<std::string>& taskIds, const TaskPatch& patch);
  void reorderTasks(const std::string& projectId, const std::vector<std::string>& orderedIds);
  void moveTaskToProject(const std::string& fromId, const std::string& taskId, const std::string& toId);
  void moveTaskRecordAndAppend(const std::string& fromId, const std::string& taskId, const std::string& toId,
                               const Json& fragment);
  std::optional<std::string> convertTaskToProject(const std::string& projectId, const std::string& taskId);
  void decomposeTask(const std::string& projectId, const std::string& parentTaskId, std::vector<Subtask> subtasks);

  // --- Settings (project_store_settings.cc) ---
  void setActiveView(ViewName view);
  void setTheme(Theme theme);
  void setLanguage(const std::string& code);  // REQUIRES: isLanguage(code)
  void setTimezone(const std::string& zone);  // "" or a known zone; re-anchors due dates
  void setTaskPanelCollapsed(bool value);
  void setShowTaskContext(bool value);
  void setPushEnabled(bool value);
  void setCanvasSnap(bool value);
  // Partial records, merged strictly: a wrong type is an error and nothing changes.
  Status setNotificationSettings(const Json& patch);
  Status setMcpSettings(const Json& patch);
  Status setAllTasksViewSettings(const Json& patch);
  Status setColors(const Json& patch);
  void setOnboardingDone(std::string_view tour);  // "basic", or anything else for the advanced tour

  // --- Documents (project_documents.cc) ---
  // The document and board of a live or trashed project. Project records in
  // state() carry neither (their `content` is null, `canvas` absent): every
  // reader of a document comes here. A document not in memory is read from
  // the database (one row, on the calling thread) and kept in a cache
  // bounded in bytes (document_cache.h); what a read returns always holds
  // every change the store made before it, written or not.
  //
  // Returns nullptr when no project has that id, an error when its row
  // cannot be read or parsed. The pointer is valid until the next call into
  // the store: any action, or another documents() call, may drop the entry.
  Result<const ProjectDocuments*> documents(std::string_view projectId);
  // The document alone; nullptr when the project is unknown or its row
  // cannot be read (logged as "[store] …").
  const Json* contentOf(std::string_view projectId);
  // Calls `fn` with the document; false, without calling it, when contentOf
  // would give nullptr. `fn` must not call into the store.
  bool withContent(std::string_view projectId, const std::function<void(const Json& content)>& fn);
  const DocumentCache& documentCache() const { return documentCache_; }
  // How many documents were read from the database (tests, benchmarks).
  uint64_t documentReads() const { return documentReads_; }
  void setDocumentCacheBudget(size_t bytes) { documentCache_.setBudget(bytes); }

  // --- Backup (backup_store.cc) ---
  // flushPendingWrites, then the backup file's text (backup_repository.h).
  void exportBackup(std::function<void(Result<std::string>)> done);
  // Replaces all data with the backup's, then reloads the whole state from
  // the replaced database (pending writes, toasts and loads of the old data
  // are dropped), publishes it and emits "app:reload" so that every page
  // starts afresh. Blocks the core loop until the import and the reload are
  // done, so no action can run against the old state and write into the new
  // data. Fails, changing nothing, while the first load is still running.
  Status importBackup(std::string_view text);
  // The same for the backup file at `path`, read and converted on the
  // writer thread while the core loop goes on; only the write and the reload
  // block the loop, as above. `done` runs on the core loop with the outcome:
  // importBackup's, or why the file could not be opened or read.
  void importBackupFile(std::string path, Completion done);
  // exportBackup's text, written to `path` through a temporary file beside
  // it that replaces `path` once complete. `done` runs on the core loop.
  void exportBackupFile(std::string path, Completion done);

  // --- Persistence (project_store.cc) ---
  void persistInBackground(std::string label, Operation operation, Done settled = {});
  // Writes both debounced queues at once; `done` runs when those writes settled.
  void flushPendingWrites(Completion done = {});
  // Shutdown: flushes, then blocks until the writer has run every operation
  // started so far, so everything is on disk when it returns.
  void flushPendingWritesAndWait();
  bool hasPendingWrite(std::string_view projectId) const;

  // Lookups in the live list; nullptr when absent.
  const Project* findProject(std::string_view id) const;
  const Project* findTrashedProject(std::string_view id) const;

 private:
  // Publishes the delta when the outermost action returns.
  class ActionScope {
   public:
    explicit ActionScope(ProjectStore& store) : store_(store) { ++store_.actionDepth_; }
    ~ActionScope() {
      if (--store_.actionDepth_ == 0) store_.publish();
    }

   private:
    ProjectStore& store_;
  };

  struct PendingQueue {
    std::map<std::string, std::pair<Json, int64_t>> entries;  // project id -> (value, updatedAt)
    std::optional<core::EventLoop::TimerId> timer;
  };
  enum class QueueKind { kContent, kCanvas };

  int64_t now() const { return loop_.clock().nowMs(); }
  void log(const std::string& line) const;
  void publish();
  ProjectRepository& repo() { return db_.getRepository(); }

  Project* liveProject(std::string_view id);
  Project* trashedProject(std::string_view id);
  Folder* liveFolder(std::string_view id);
  Folder* trashedFolder(std::string_view id);
  std::vector<std::string> liveProjectIds() const;
  std::vector<std::string> folderIdsWithParent(const std::optional<std::string>& parentId) const;

  void persistActiveProjectId(const std::string& label);
  void persistSetting(std::string_view key, const std::string& label);
  void persistProjectOrder(const std::string& label);
  void clearActiveIfAmong(const std::vector<std::string>& projectIds, int64_t at);
  // trash.cc: writes a pending document of a project being trashed at `at`.
  void settleBeforeTrash(Project& project, int64_t at);

  // project_documents.cc. The documents to change in place (read when not
  // in memory); nullptr when no project has that id. An unreadable row is
  // logged and the change starts from an empty document, so it is kept.
  ProjectDocuments* documentsForChange(const std::string& id);
  // Keeps `docs` as the project's documents (new projects, replaced ones).
  ProjectDocuments& holdDocuments(const std::string& id, ProjectDocuments docs);
  void documentsResized(const std::string& id);
  // Pins the documents until a write of them succeeds: pass the result as
  // the write's `settled`. A failed write leaves them pinned, since memory
  // then holds the only copy of the change.
  Done pinUntilWritten(const std::string& id);
  void forgetDocuments(const std::string& id);
  // Appends a record of `project` without its documents to `list`, the
  // documents going to the cache. Pin them (pinUntilWritten) when writing
  // the project.
  void adoptProject(const Project& project, std::vector<Project>& list);
  // Writes a pending debounced value of the project now, stamped no earlier
  // than `atLeast` (trashing: the trash time must be the row's last word).
  void flushPendingFor(const std::string& projectId, int64_t atLeast);

  void enqueue(QueueKind kind, const std::string& projectId, Json value, int64_t at);
  void flushQueue(QueueKind kind, const std::shared_ptr<std::function<void()>>& settled);
  void writePending(QueueKind kind, const std::string& id, Json value, int64_t at,
                    const std::shared_ptr<std::function<void()>>& settled);
  void dropPending(const std::string& projectId, QueueKind kind);
  // restoreProject without its own scope (ensureDailyNote and initSeedData reuse it).
  void restoreProjectInternal(const std::string& id);

  void finishHydration(Result<LoadedData> loaded);
  // After the rows were replaced: the reload and "app:reload"; or the
  // import's failure, which changed nothing.
  Status finishImport(Status imported, std::optional<Result<LoadedData>> loaded);
  void reloadAfterImport(Result<LoadedData> loaded);
  void finishRemoteSync(Result<LoadedData> loaded, Completion done);
  void mergeRemoteRows(Result<ChangedRows> rows, Completion done);
  // Whether the open project's documents differ from its stored row (read
  // now); refreshes the cache when they do.
  bool openDocumentsChanged(const Project& held, const Project& loaded);
  void dropUnpinnedDocuments();
  std::string chooseLanguage(const std::string& stored);
  void writeThemeMirror();

  core::EventLoop& loop_;
  StoreDatabase& db_;
  core::EventBus* events_;
  std::function<void(const std::string&)> log_;
  std::function<void(std::string_view)> themeMirror_;
  int64_t startedAt_;
  ToastStore toasts_;
  StoreState state_;
  StoreDelta delta_;
  int actionDepth_ = 0;
  std::atomic<uint64_t> publishedSeq_{0};  // written on the core thread only
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  PendingQueue content_, canvas_;
  DocumentCache documentCache_;
  uint64_t documentReads_ = 0;
  bool loading_ = false;
  int loadsStarted_ = 0;
  std::vector<Completion> hydrateWaiters_;
  // Raised by a backup import: loads started before it are dropped.
  uint64_t dataGeneration_ = 0;
  // Completions capture a weak copy: they do nothing once the store is gone.
  std::shared_ptr<ProjectStore*> self_;
};

}  // namespace velmora::store
