// How a push sends the outbox: entries split by operation into upserts and
// deletes, each split by table, tables in the order they first occur.
#pragma once

#include <string>
#include <vector>

#include "app/db/outbox.h"

namespace velmora::sync {

struct TableEntries {
  std::string table;
  std::vector<store::OutboxEntry> entries;
};

struct PushPlan {
  std::vector<TableEntries> upserts;
  std::vector<TableEntries> deletes;
  bool empty() const { return upserts.empty() && deletes.empty(); }
};

PushPlan planPush(const std::vector<store::OutboxEntry>& entries);

}  // namespace velmora::sync
