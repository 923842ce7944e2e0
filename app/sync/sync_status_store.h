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
#include <vector>

#include "app/core/json.h"

namespace velmora::sync {

enum class SyncStatus { kIdle, kSyncing, kOffline, kError };
std::string_view toString(SyncStatus status);  // "idle", "syncing", "offline", "error"

// A row the backend refused, as the status names it.
struct SetAsideName {
  std::string table;
  std::string entityId;
  std::string name;  // empty for a picture
  bool operator==(const SetAsideName&) const = default;
};

struct SyncState {
  SyncStatus status = SyncStatus::kIdle;
  std::optional<int64_t> lastSyncedAt;
  std::optional<std::string> lastError;
  // Rows kept on the device because the backend refused them: how many, and
  // the first few of them.
  size_t setAsideCount = 0;
  std::vector<SetAsideName> setAside;

  // {status, lastSyncedAt, lastError, setAside: {count, items: [{table, entityId, name}]}}
  Json toJson() const;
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
  // The rows set aside, from the newest refusal back; keeps the first few names.
  void setSetAside(size_t count, std::vector<SetAsideName> names);

 private:
  void update(SyncState next);
  SyncState state_;
  Listener listener_;
};

}  // namespace velmora::sync
