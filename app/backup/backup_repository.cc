#include "app/backup/backup_repository.h"

#include <memory>

#include "app/backup/backup_export.h"
#include "app/backup/backup_import.h"
#include "app/db/load_all.h"

namespace velmora::store {

namespace {

// The whole import on the writer thread. Nothing is written before the file
// has been read and converted in full.
Status importOnWriter(StoreDatabase& store, Database& db, std::string_view text, const BackupLimits& limits) {
  try {
    auto rows = readBackupRows(text, db.nowMs(), limits);
    if (!rows.ok()) return rows.status();
    Status s = replaceWithBackupRows(db, rows.value(), store.syncActive());
    if (!s.ok()) return Status::Error("The backup could not be stored: " + s.message());
    return s;
  } catch (const std::bad_alloc&) {
    return Status::Error("Invalid backup: the file is too large to import.");
  } catch (const std::exception& e) {
    return Status::Error(std::string("The backup could not be imported: ") + e.what());
  }
}

}  // namespace

void exportJSON(StoreDatabase& db, std::function<void(Result<std::string>)> done) {
  db.run<std::string>(
      [](Database& database) -> Result<std::string> {
        try {
          return writeBackupText(database, database.nowMs());
        } catch (const std::exception& e) {
          return Result<std::string>::Error(std::string("The backup could not be written: ") + e.what());
        }
      },
      std::move(done));
}

void importJSON(StoreDatabase& db, std::string text, Done done, BackupLimits limits) {
  db.run([&db, text = std::move(text), limits](Database& database) { return importOnWriter(db, database, text, limits); },
         std::move(done));
}

ImportOutcome importJSONAndLoad(StoreDatabase& db, std::string_view text, const BackupLimits& limits) {
  auto outcome = std::make_shared<ImportOutcome>();
  outcome->imported = Status::Error("The backup could not be imported: the local database could not be opened.");
  db.run([&db, text, &limits, outcome](Database& database) {
    outcome->imported = importOnWriter(db, database, text, limits);
    if (!outcome->imported.ok()) return Status::Ok();
    try {
      auto rows = readStoredRows(database);
      outcome->loaded = rows.ok() ? Result<LoadedData>(assembleLoadedData(std::move(rows.value()),
                                                                         [&database](const std::string& line) {
                                                                           database.warn(line);
                                                                         }))
                                  : Result<LoadedData>(rows.status());
    } catch (const std::exception& e) {
      outcome->loaded = Result<LoadedData>::Error(std::string("the imported data could not be read: ") + e.what());
    }
    return Status::Ok();
  });
  db.drain();
  return std::move(*outcome);
}

}  // namespace velmora::store
