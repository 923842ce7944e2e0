// SyncStatusStore: what the settings show about sync — idle, syncing,
// offline or error, the last successful sync and the last error's message.
//
// Thread: the core loop. Every change calls the listener with the new state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"

namespace velmora::sync {

enum class SyncStatus { kIdle, kSyncing, kOffline, kError };
std::string_view toString(SyncStatus status);  // "idle", "syncing", "offline", "error"

struct SyncState {
  SyncStatus status = SyncStatus::kIdle;
  std::optional<int64_t> lastSyncedAt;
  std::optional<std::string> lastError;

  Json toJson() const;  // {status, lastSyncedAt, lastError}
  bool operator==(const SyncState&) const = default;
};

class SyncStatusStore {
 public:
  using Listener = std::function<void(const SyncState&)>;
  explicit SyncStatusStore(Listener listener = {}) : listener_(std::move(listener)) {}

  const SyncState& state() const { return state_; }
  void setStatus(SyncStatus status);
  // status idle, lastSyncedAt = at, lastError null.
  void markSynced(int64_t at);
  // status error with the message ("sync failed" when empty).
  void setError(const std::string& message);

 private:
  void update(SyncState next);
  SyncState state_;
  Listener listener_;
};

}  // namespace velmora::sync
