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
  return j;
}

void SyncStatusStore::setStatus(SyncStatus status) {
  SyncState next = state_;
  next.status = status;
  update(std::move(next));
}

void SyncStatusStore::markSynced(int64_t at) { update(SyncState{SyncStatus::kIdle, at, std::nullopt}); }

void SyncStatusStore::setError(const std::string& message) {
  SyncState next = state_;
  next.status = SyncStatus::kError;
  next.lastError = message.empty() ? std::string("sync failed") : message;
  update(std::move(next));
}

void SyncStatusStore::update(SyncState next) {
  if (next == state_) return;
  state_ = std::move(next);
  if (listener_) listener_(state_);
}

}  // namespace velmora::sync
