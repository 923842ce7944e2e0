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
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"
#include "app/db/outbox.h"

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
// yields no row.
Result<std::vector<PushRow>> readPushRows(store::Database& db, const std::string& table,
                                          const std::vector<store::OutboxEntry>& entries, const std::string& userId);

// Deletes each entry that is still exactly as sent (same op and updatedAt);
// an entry recorded anew while it was being sent stays for the next push.
Status deleteSentEntries(store::Database& db, const std::vector<store::OutboxEntry>& sent);

// The entity ids of `table` with a pending outbox entry.
Result<std::set<std::string>> pendingEntityIds(store::Database& db, const std::string& table);

// A picture fetched from the bucket for a pulled image row without data.
struct FetchedImage {
  enum class Kind { kReady, kMissing, kFailed } kind = Kind::kFailed;
  std::string dataUrl;  // kReady
};

struct MergeInput {
  std::string table;
  std::vector<Json> rows;                  // in the backend's updated_at order
  std::set<std::string> heldProjects;      // projects with a debounced write not yet flushed
  std::unordered_map<std::string, FetchedImage> images;  // by hash
  std::function<bool()> stillCurrent;      // false once sync was switched off: nothing is written
};

struct MergeOutcome {
  int64_t cursor = 0;
  bool held = false;
  size_t applied = 0;
  std::vector<std::string> removedImages;  // hashes deleted remotely, to remove from the bucket
};

// One transaction: walks the rows with the merge rule, writes the winners,
// drops the outbox entries they overrule and stores the table's new cursor
// in sync:cursor.
Result<MergeOutcome> mergePulledRows(store::Database& db, const MergeInput& input,
                                     const std::function<void(const std::string&)>& warn);

// The table's cursor in sync:cursor (0 when absent).
Result<int64_t> readCursor(store::Database& db, const std::string& table);

Result<bool> readFlag(store::Database& db, std::string_view key);
// One transaction: an upsert entry for every project, task and folder (at
// updatedAt, else createdAt), every image (at createdAt) and every synced
// meta row (at now), trashed records included.
Status queueEverything(store::Database& db, int64_t now);
// When images-storage-migrated is not true: an upsert entry per image, then
// the flag. Returns whether anything was queued.
Result<bool> queueImagesOnce(store::Database& db);
Status markBootstrapped(store::Database& db);
// Signing out: the outbox, sync:bootstrapped and sync:cursor go.
Status forgetSyncState(store::Database& db);

}  // namespace velmora::sync
