/*
 * Runs one operation's prepareOutbox before its local write, so a failed read stops it with
 * nothing written, then records the entries or clears the outbox.
 */
#include "app/db/outbox_project_repository.h"

namespace velmora::store {

Status OutboxProjectRepository::execute(Database& db, const WriteOp& op) {
  auto maker = op.prepareOutbox(db);
  if (!maker.ok()) return maker.status();
  Status s = op.local(db);
  if (!s.ok()) return s;
  if (op.clearsOutbox) return clearOutbox(db);
  const int64_t now = context().clock->nowMs();
  Status recorded = record_(db, maker.value()(now));
  if (!recorded.ok() && failed_) failed_(recorded);
  return Status::Ok();
}

}  // namespace velmora::store
