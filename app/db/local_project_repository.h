// LocalProjectRepository: reads and writes the tables, nothing more.
#pragma once

#include "app/db/queued_repository.h"

namespace velmora::store {

class LocalProjectRepository final : public QueuedRepository {
 public:
  using QueuedRepository::QueuedRepository;

 protected:
  Status execute(Database& db, const WriteOp& op) override;
};

}  // namespace velmora::store
