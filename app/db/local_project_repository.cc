/*
 * Runs a queued write by calling its `local` function, nothing else.
 */
#include "app/db/local_project_repository.h"

namespace velmora::store {

Status LocalProjectRepository::execute(Database& db, const WriteOp& op) { return op.local(db); }

}  // namespace velmora::store
