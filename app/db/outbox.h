// The outbox: which local rows changed since the sync engine last sent them.
//
// At most one entry per entity: the key is the pair (table, entityId), and
// recording a newer change of the same entity replaces the entry. Entries are
// listed in key order.
//
// The functions taking a Database run on the writer thread; the sync engine
// reaches them through StoreDatabase (store_database.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::store {

class Database;

// Values of OutboxEntry::table.
inline constexpr std::string_view kOutboxProjects = "projects";
inline constexpr std::string_view kOutboxTasks = "tasks";
inline constexpr std::string_view kOutboxFolders = "folders";
inline constexpr std::string_view kOutboxImages = "images";
inline constexpr std::string_view kOutboxSettings = "kv_settings";  // a row of the meta table

enum class OutboxOp { kUpsert, kDelete };  // "upsert": send the row; "delete": send a tombstone
std::string_view toString(OutboxOp op);
std::optional<OutboxOp> parseOutboxOp(std::string_view s);

struct OutboxEntry {
  std::string table;     // one of the kOutbox* names
  std::string entityId;  // project, task or folder id, image hash, or meta key
  OutboxOp op = OutboxOp::kUpsert;
  int64_t updatedAt = 0;  // instant of the change, for conflict decisions

  bool operator==(const OutboxEntry&) const = default;
};

// The stored form: {table, entityId, op, updatedAt}.
Json toJson(const OutboxEntry& entry);
Result<OutboxEntry> outboxEntryFromJson(const Json& j);

using OutboxKey = std::pair<std::string, std::string>;  // (table, entityId)

// True for the meta keys that follow the user across devices: theme,
// language, allTasksViewSettings, showTaskContext, colors, notifications,
// canvasSnap, onboardingBasicDone, onboardingAdvancedDone, projectOrder and
// every key beginning with "taskOrder:" or "folderOrder:".
bool isSyncedMetaKey(std::string_view key);

Status putOutboxEntry(Database& db, const OutboxEntry& entry);
// Every entry in key order; a malformed row is skipped with a warning.
Result<std::vector<OutboxEntry>> listOutbox(Database& db);
Result<std::optional<OutboxEntry>> getOutboxEntry(Database& db, std::string_view table, std::string_view entityId);
Status deleteOutboxEntry(Database& db, std::string_view table, std::string_view entityId);
Status clearOutbox(Database& db);

}  // namespace velmora::store
