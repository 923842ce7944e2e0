// The merge of one page of pulled rows into the local database: the merge
// rule decides per row, the winners are written with a few set-based
// statements (a temporary table of the page, one INSERT … SELECT, one DELETE
// each for overruled outbox entries and deleted rows), and the table's cursor
// moves on in the same transaction.
//
// Runs on the database's writer thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"

namespace velmora::sync {

// A picture fetched from the bucket for a pulled image row without data.
struct FetchedImage {
  enum class Kind { kReady, kMissing, kFailed } kind = Kind::kFailed;
  std::string dataUrl;  // kReady
};

struct MergeInput {
  std::string table;
  std::vector<Json> rows;                  // in the backend's (updated_at, key) order
  std::set<std::string> heldProjects;      // projects with a debounced write not yet flushed
  std::unordered_map<std::string, FetchedImage> images;  // by hash
  std::function<bool()> stillCurrent;      // false once sync was switched off: nothing is written
  // An earlier page of this pull already held a row back: the cursor stays.
  bool heldBefore = false;
  // The page was full, so rows with its last updated_at may follow on the
  // next page: the stored cursor stays below that time until they are merged.
  bool morePages = false;
};

struct MergeOutcome {
  int64_t cursor = 0;  // as stored
  bool held = false;
  size_t applied = 0;
  std::vector<std::string> appliedKeys;
  std::vector<std::string> removedImages;  // hashes deleted remotely, to remove from the bucket
};

// One transaction: walks the rows with the merge rule, writes the winners,
// drops the outbox entries they overrule and stores the table's new cursor
// in sync:cursor.
Result<MergeOutcome> mergePulledRows(store::Database& db, const MergeInput& input,
                                     const std::function<void(const std::string&)>& warn);

}  // namespace velmora::sync
