// The operations of ProjectRepository, each built once as a WriteOp (its
// local writes plus the outbox entries that describe them) and queued on the
// writer thread. Subclasses decide what running a WriteOp means: the local
// repository runs the local writes; the outbox repository also records the
// entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/clock.h"
#include "app/db/db_writer.h"
#include "app/db/outbox.h"
#include "app/db/project_repository.h"

namespace velmora::store {

// Makes an operation's outbox entries from its "now".
using EntryMaker = std::function<std::vector<OutboxEntry>(int64_t now)>;

struct WriteOp {
  std::function<Status(Database&)> local;
  // Runs before `local`, reading what the entries need (the ids of rows the
  // local write will remove or change), and returns the maker.
  std::function<Result<EntryMaker>(Database&)> prepareOutbox;
  bool clearsOutbox = false;  // importRows
};

// What the repositories share; owned by StoreDatabase.
struct RepositoryContext {
  DbWriter* writer;
  Executor executor;
  const core::Clock* clock;
  std::function<void(const std::string&)> warn;
};

class QueuedRepository : public ProjectRepository {
 public:
  explicit QueuedRepository(RepositoryContext context) : context_(std::move(context)) {}

  void loadAll(std::function<void(Result<LoadedData>)> done) override;
  void upsertProject(Project project, Done done) override;
  void deleteProject(std::string id, Done done) override;
  void softDeleteProject(std::string id, int64_t at, Done done) override;
  void restoreProject(std::string id, Done done) override;
  void updateProjectContent(std::string id, Json content, int64_t at, Done done) override;
  void updateProjectCanvas(std::string id, Json canvas, int64_t at, Done done) override;
  void updateProjectMeta(std::string id, Json patch, Done done) override;
  void reorderProjects(std::vector<std::string> ids, Done done) override;
  void upsertFolder(Folder folder, Done done) override;
  void deleteFolder(std::string id, Done done) override;
  void softDeleteFolder(std::string id, int64_t at, Done done) override;
  void restoreFolder(std::string id, Done done) override;
  void moveFolderToFolder(std::string id, std::optional<std::string> parentId, Done done) override;
  void reorderFolders(std::optional<std::string> parentId, std::vector<std::string> ids, Done done) override;
  void upsertTask(std::string projectId, Task task, Done done) override;
  void upsertTasks(std::string projectId, std::vector<Task> tasks, Done done) override;
  void deleteTask(std::string id, Done done) override;
  void moveTaskToProject(std::string taskId, std::string fromId, std::string toId, Json fromContent,
                         Json toContent, int64_t at, Done done) override;
  void moveTaskRecordToProject(std::string taskId, std::string fromId, std::string toId, Json toContent,
                               int64_t at, Done done) override;
  void convertTaskToProject(Project newProject, std::string sourceId, Json sourceContent, std::string taskId,
                            std::vector<std::string> projectOrder, std::optional<std::string> activeProjectId,
                            int64_t now, Done done) override;
  void reorderTasks(std::string projectId, std::vector<std::string> ids, Done done) override;
  void setMeta(std::string key, Json value, Done done) override;
  void exportRows(std::function<void(Result<DatabaseRows>)> done) override;
  void importRows(DatabaseRows rows, Done done) override;

 protected:
  // Runs the op on the writer thread. REQUIRES: called there.
  virtual Status execute(Database& db, const WriteOp& op) = 0;
  const RepositoryContext& context() const { return context_; }

 private:
  void submit(WriteOp op, Done done);
  RepositoryContext context_;
};

}  // namespace velmora::store
