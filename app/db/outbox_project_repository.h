// OutboxProjectRepository: the local writes of each operation, then the
// outbox entries that tell the sync engine which entities changed.
//
// The entries are a separate write after the local one (a savepoint of its
// own): when recording them fails, the local change stays, the operation
// reports success (its data is saved) and the failure goes to the outbox
// failure listener, which reports it as a sync problem. What
// the entries need from rows the local write removes (the tasks of a deleted
// project, the projects of a deleted folder) is read just before it, in the
// same job, so no other operation can come between.
#pragma once

#include <functional>
#include <vector>

#include "app/db/queued_repository.h"

namespace velmora::store {

// Puts entries (while sync is active) and notifies; StoreDatabase's.
using OutboxRecorder = std::function<Status(Database&, const std::vector<OutboxEntry>&)>;
// Told (on the writer thread) why entries could not be recorded.
using OutboxFailure = std::function<void(const Status&)>;

class OutboxProjectRepository final : public QueuedRepository {
 public:
  OutboxProjectRepository(RepositoryContext context, OutboxRecorder record, OutboxFailure failed)
      : QueuedRepository(std::move(context)), record_(std::move(record)), failed_(std::move(failed)) {}

 protected:
  Status execute(Database& db, const WriteOp& op) override;

 private:
  OutboxRecorder record_;
  OutboxFailure failed_;
};

}  // namespace velmora::store
