// The sync engine's reads and writes of the local database: the rows a push
// sends, the outbox entries it acknowledges, the merge of pulled rows, the
// cursor and the engine's flags in the meta table.
//
// Every function runs on the database's writer thread (through
// StoreDatabase::run), so it is ordered with the store's own writes.
// Functions that write more than one row open one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"
#include "app/db/outbox.h"
#include "app/db/rows.h"
#include "app/sync/merge_pulled_rows.h"

namespace velmora::sync {

inline constexpr std::string_view kCursorKey = "sync:cursor";
inline constexpr std::string_view kBootstrappedKey = "sync:bootstrapped";
inline constexpr std::string_view kImagesMigratedKey = "images-storage-migrated";

// One row a push sends. For images `row` is the local image row; the engine
// uploads its picture and builds the remote row afterwards.
struct PushRow {
  store::OutboxEntry entry;
  Json row;
};

// The rows for `entries` (all of `table`). An entry whose record is gone
// yields no row. A stored row that does not parse fails the read, or, with
// `malformed`, is listed there instead.
Result<std::vector<PushRow>> readPushRows(store::Database& db, const std::string& table,
                                          const std::vector<store::OutboxEntry>& entries, const std::string& userId,
                                          std::vector<store::OutboxEntry>* malformed = nullptr);

// Deletes each entry that is still exactly as sent (same op and updatedAt);
// an entry recorded anew while it was being sent stays for the next push.
Status deleteSentEntries(store::Database& db, const std::vector<store::OutboxEntry>& sent);

// The entity ids of `table` with a pending outbox entry.
Result<std::set<std::string>> pendingEntityIds(store::Database& db, const std::string& table);

// The local table that holds a synced table's rows (meta for kv_settings).
std::optional<store::Table> localTableOf(std::string_view remote);

// The table's cursor in sync:cursor (0 when absent).
Result<int64_t> readCursor(store::Database& db, const std::string& table);
// The whole sync:cursor map (empty when absent).
Result<Json> readCursorMap(store::Database& db);

Result<bool> readFlag(store::Database& db, std::string_view key);
// One transaction: an upsert entry for every project, task and folder (at
// updatedAt, else createdAt), every image (at createdAt) and every synced
// meta row (at now), trashed records included. Rows named in `onServer`
// (keys by remote table name: what the bootstrap's pull just wrote) are
// already what the backend holds and are left out.
using KeysByTable = std::map<std::string, std::set<std::string>>;
Status queueEverything(store::Database& db, int64_t now, const KeysByTable& onServer = {});
// When images-storage-migrated is not true: an upsert entry per image, then
// the flag. Returns whether anything was queued.
Result<bool> queueImagesOnce(store::Database& db);
Status markBootstrapped(store::Database& db);
// Signing out: the outbox, sync:bootstrapped, sync:cursor and the rows set
// aside go.
Status forgetSyncState(store::Database& db);

}  // namespace velmora::sync
