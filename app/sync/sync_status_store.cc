/*
 * Keeps the current sync state and reports changes to it. Each setter copies state_, edits the
 * fields it is responsible for and hands the copy to update(), which stores it and calls the
 * listener, so a call that changes several fields gives one notification at most.
 */
#include "app/sync/sync_status_store.h"

namespace velmora::sync {

std::string_view toString(SyncStatus status) {
  switch (status) {
    case SyncStatus::kSyncing: return "syncing";
    case SyncStatus::kOffline: return "offline";
    case SyncStatus::kError: return "error";
    case SyncStatus::kIdle: break;
  }
  return "idle";
}

Json SyncState::toJson() const {
  Json j = Json::object();
  j["status"] = std::string(velmora::sync::toString(status));
  j["lastSyncedAt"] = lastSyncedAt ? Json(*lastSyncedAt) : Json(nullptr);
  j["lastError"] = lastError ? Json(*lastError) : Json(nullptr);
  Json items = Json::array();
  for (const auto& n : setAside) items.push_back({{"table", n.table}, {"entityId", n.entityId}, {"name", n.name}});
  j["setAside"] = {{"count", setAsideCount}, {"items", std::move(items)}};
  return j;
}

// lastError is left alone: after setError(), setStatus(kSyncing) still reports the old message
// until markSynced() clears it.
void SyncStatusStore::setStatus(SyncStatus status) {
  SyncState next = state_;
  next.status = status;
  update(std::move(next));
}

void SyncStatusStore::markSynced(int64_t at) {
  SyncState next = state_;
  next.status = SyncStatus::kIdle;
  next.lastSyncedAt = at;
  next.lastError.reset();
  update(std::move(next));
}

void SyncStatusStore::setSetAside(size_t count, std::vector<SetAsideName> names) {
  SyncState next = state_;
  next.setAsideCount = count;
  next.setAside = std::move(names);
  update(std::move(next));
}

void SyncStatusStore::setError(const std::string& message) {
  SyncState next = state_;
  next.status = SyncStatus::kError;
  next.lastError = message.empty() ? std::string("sync failed") : message;
  update(std::move(next));
}

void SyncStatusStore::update(SyncState next) {
  // The second of two markSynced(5) calls in a row stops here and notifies nobody. Otherwise
  // state_ is replaced before the listener runs, so state() read from inside it gives the new
  // value.
  if (next == state_) return;
  state_ = std::move(next);
  if (listener_) listener_(state_);
}

}  // namespace velmora::sync
