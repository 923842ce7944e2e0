/*
 * Sorts outbox entries into upserts and deletes in one pass, and within each by table, so a
 * table's entries keep the order they came in.
 */
#include "app/sync/push_plan.h"

namespace velmora::sync {

namespace {

void add(std::vector<TableEntries>& groups, const store::OutboxEntry& e) {
  for (auto& g : groups) {
    if (g.table == e.table) {
      g.entries.push_back(e);
      return;
    }
  }
  groups.push_back({e.table, {e}});
}

}  // namespace

PushPlan planPush(const std::vector<store::OutboxEntry>& entries) {
  PushPlan plan;
  for (const auto& e : entries) add(e.op == store::OutboxOp::kDelete ? plan.deletes : plan.upserts, e);
  return plan;
}

}  // namespace velmora::sync
