// Rows the backend refused for good (a malformed value, a picture over the
// bucket's limit). Such a row must not stop every later push, nor be sent
// again unchanged: its outbox entry is taken out and the row is remembered
// here, on the device, until the record changes (a new outbox entry sends it
// again) or a pulled row replaces it. The sync status counts and names them.
//
// Stored in the meta row "sync:setAside" (device-local, never synced) as a
// list of {table, entityId, updatedAt, name, message}.
//
// Functions taking a Database run on the writer thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"
#include "app/db/outbox.h"

namespace velmora::sync {

inline constexpr std::string_view kSetAsideKey = "sync:setAside";

struct SetAsideItem {
  std::string table;
  std::string entityId;
  int64_t updatedAt = 0;  // of the refused change
  std::string name;       // the project or folder name, the task text, the setting key; empty for a picture
  std::string message;    // the backend's reason

  Json toJson() const;
  bool operator==(const SetAsideItem&) const = default;
};

Result<std::vector<SetAsideItem>> readSetAside(store::Database& db);

// One transaction: when `entry` is still exactly as sent, deletes it and
// remembers the row (replacing an older refusal of the same entity). An
// entry recorded anew meanwhile stays, so the newer change is sent.
// Returns whether the row was set aside.
Result<bool> setAside(store::Database& db, const store::OutboxEntry& entry, const std::string& message);

// Forgets the refusals of these entities of `table` (sent since, or replaced
// by a pulled row). One write of the meta row, or none.
Status dropSetAside(store::Database& db, std::string_view table, const std::vector<std::string>& entityIds);

}  // namespace velmora::sync
