/*
 * Runs exports and imports as jobs on the database's writer thread and turns exceptions into error
 * results inside each job. An import has two halves: reading and converting the backup into rows,
 * which writes nothing, and storing those rows. importJSON() runs both in one job, while
 * readBackupFile() and importRowsAndLoad() split them over two. The two functions ending in
 * AndLoad also read the stored data back in the same job and wait for it with drain().
 */
#include "app/backup/backup_repository.h"

#include <memory>
#include <new>

#include "app/backup/backup_export.h"
#include "app/backup/backup_import.h"
#include "app/db/load_all.h"

namespace velmora::store {

namespace {

// Reading and converting, with the messages of an import for what memory
// or the library cannot take.
template <typename Read>
Result<DatabaseRows> readGuarded(Read read) {
  // bad_alloc derives from std::exception, so its handler must come first to give the message
  // about size.
  try {
    return read();
  } catch (const std::bad_alloc&) {
    return Result<DatabaseRows>::Error("Invalid backup: the file is too large to import.");
  } catch (const std::exception& e) {
    return Result<DatabaseRows>::Error(std::string("The backup could not be imported: ") + e.what());
  }
}

// The write on the writer thread, once the whole file has been accepted.
Status storeRows(StoreDatabase& store, Database& db, const DatabaseRows& rows) {
  try {
    // Sync is asked about here, at the time of the write, not when the import was queued.
    Status s = replaceWithBackupRows(db, rows, store.syncActive());
    if (!s.ok()) return Status::Error("The backup could not be stored: " + s.message());
    return s;
  } catch (const std::bad_alloc&) {
    return Status::Error("Invalid backup: the file is too large to import.");
  } catch (const std::exception& e) {
    return Status::Error(std::string("The backup could not be imported: ") + e.what());
  }
}

// The whole import on the writer thread. Nothing is written before the file
// has been read and converted in full.
Status importOnWriter(StoreDatabase& store, Database& db, std::string_view text, const BackupLimits& limits) {
  auto rows = readGuarded([&] { return readBackupRows(text, db.nowMs(), limits); });
  // Returning here is what keeps the old data when the backup is refused: storeRows() is the only
  // step that writes.
  if (!rows.ok()) return rows.status();
  return storeRows(store, db, rows.value());
}

// After an import on the writer thread: the replaced data, read back.
Result<LoadedData> loadImported(Database& database) {
  try {
    auto rows = readStoredRows(database);
    if (!rows.ok()) return rows.status();
    // The rows are moved so that they need not stay beside the assembled data; warnings from
    // assembling go to the database's own log call.
    return assembleLoadedData(std::move(rows.value()), [&database](const std::string& line) { database.warn(line); });
  } catch (const std::exception& e) {
    return Result<LoadedData>::Error(std::string("the imported data could not be read: ") + e.what());
  }
}

// The outcome both blocking imports start from. A job that runs overwrites it, so this message
// remains only if the job never ran.
ImportOutcome notOpened() {
  ImportOutcome outcome;
  outcome.imported = Status::Error("The backup could not be imported: the local database could not be opened.");
  return outcome;
}

}  // namespace

// The whole text is built in memory and handed to done; exportJSONFile() avoids that by writing to
// a file.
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
  db.run(
      [&db, text = std::move(text), limits](Database& database) { return importOnWriter(db, database, text, limits); },
      std::move(done));
}

void exportJSONFile(StoreDatabase& db, std::string path, Done done) {
  db.run(
      [path = std::move(path)](Database& database) -> Status {
        try {
          return writeBackupFile(database, database.nowMs(), path);
        } catch (const std::exception& e) {
          return Status::Error(std::string("The backup could not be written: ") + e.what());
        }
      },
      std::move(done));
}

void readBackupFile(StoreDatabase& db, std::string path, std::function<void(Result<DatabaseRows>)> done,
                    BackupLimits limits) {
  db.run<DatabaseRows>(
      [path = std::move(path), limits](Database& database) {
        // path and limits live in the job, so the inner lambda may refer to them: readGuarded()
        // calls it at once.
        return readGuarded([&] { return readBackupFileRows(path, database.nowMs(), limits); });
      },
      std::move(done));
}

// text and limits are captured without a copy, which works only because drain() keeps this call
// from returning before the job is over.
ImportOutcome importJSONAndLoad(StoreDatabase& db, std::string_view text, const BackupLimits& limits) {
  auto outcome = std::make_shared<ImportOutcome>(notOpened());
  db.run([&db, text, &limits, outcome](Database& database) {
    outcome->imported = importOnWriter(db, database, text, limits);
    if (outcome->imported.ok()) outcome->loaded = loadImported(database);
    // The job reports success even if the import failed; the real result travels in outcome. The
    // reload is skipped after a failure, which leaves loaded empty.
    return Status::Ok();
  });
  db.drain();
  return std::move(*outcome);
}

ImportOutcome importRowsAndLoad(StoreDatabase& db, DatabaseRows rows) {
  auto outcome = std::make_shared<ImportOutcome>(notOpened());
  // rows is this function's own parameter, so the job may use it by reference until drain()
  // returns.
  db.run([&db, &rows, outcome](Database& database) {
    outcome->imported = storeRows(db, database, rows);
    rows = {};  // written: the loaded data need not sit beside them
    if (outcome->imported.ok()) outcome->loaded = loadImported(database);
    return Status::Ok();
  });
  db.drain();
  return std::move(*outcome);
}

}  // namespace velmora::store
