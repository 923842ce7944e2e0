// The repository's backup operations over the local database: exportJSON
// gives the backup file's text (exportJSONFile writes it to a file),
// importJSON replaces all data with a file's contents. Each runs as one job
// on the database's writer thread, in order with every other operation; the
// file is parsed and converted there too, so the core loop never holds a
// large text's parse. readBackupFile is an import's first half alone, for
// callers that keep the core loop running while a file is read.
//
// importJSON fails with the version gate's messages or one that starts with
// "Invalid backup: "; nothing is written unless the whole file is accepted,
// and a failure inside the write transaction leaves the old data in place.
// While sync is active the same transaction clears the outbox: what it
// described no longer exists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/backup/backup_parse.h"
#include "app/core/status.h"
#include "app/db/store_database.h"

namespace velmora::store {

void exportJSON(StoreDatabase& db, std::function<void(Result<std::string>)> done);
void importJSON(StoreDatabase& db, std::string text, Done done, BackupLimits limits = {});
// Fails with "could not write <path>: <reason>"; `path` keeps its old file then.
void exportJSONFile(StoreDatabase& db, std::string path, Done done);
// Reads and converts the file at `path` on the writer thread, writing
// nothing: readBackupFileRows of backup_import.h.
void readBackupFile(StoreDatabase& db, std::string path, std::function<void(Result<DatabaseRows>)> done,
                    BackupLimits limits = {});

// importJSON followed, in the same job, by loadAll of the replaced data;
// blocks the calling thread until both are done and reads `text` in place.
// For the core loop, which must let no action run between the import and
// the reload of its state.
struct ImportOutcome {
  Status imported;                           // the import's own status
  std::optional<Result<LoadedData>> loaded;  // after a successful import only
};
// REQUIRES: not the writer thread; `text` stays valid until it returns.
ImportOutcome importJSONAndLoad(StoreDatabase& db, std::string_view text, const BackupLimits& limits = {});
// The same for rows readBackupFile gave: the write and the reload only.
// REQUIRES: not the writer thread.
ImportOutcome importRowsAndLoad(StoreDatabase& db, DatabaseRows rows);

}  // namespace velmora::store
