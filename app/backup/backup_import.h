// Reading a backup file into the rows of the five data tables, and the one
// transaction that replaces them (importJSON's work, on the writer thread).
// The file is read as it streams past (backup_parse.h): each list element
// is checked and turned into its row as soon as it has been read, so memory
// holds the rows, never the file's text or its whole tree. The version gate
// and the due dates wait for the end, since `schemaVersion` and `meta` may
// come after the lists.
//
// Accepted input: one JSON object. `projects`, `tasks` and `folders` count as
// empty lists unless they are lists, `meta` as an empty object unless it is
// one, and a `schemaVersion` that is not a number as 1. Every element of the
// three lists must be an object with a text `id` (nothing else can be stored
// under a key); other members are stored as the file gives them.
//
// Conversions: date-only due dates move to the last millisecond of their day
// in the backup's own zone (its meta `timezone`); inline pictures in
// documents and boards become references with one image row per hash. The
// file's `mcp` member is not imported: a file must not switch on the local
// bridge with a token its author knows, so the bridge returns to its
// defaults, exactly as after importing a file this program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/backup/backup_parse.h"
#include "app/core/status.h"
#include "app/db/database.h"
#include "app/db/project_repository.h"

namespace velmora::store {

// The rows to store, or why the file cannot be imported (the version gate's
// messages, or one that starts with "Invalid backup: "). `now` stamps the
// new image rows.
Result<DatabaseRows> readBackupRows(std::string_view text, int64_t now, const BackupLimits& limits = {});
Result<DatabaseRows> readBackupRows(BackupInput& input, int64_t now, const BackupLimits& limits = {});
// The file at `path`, read in chunks; fails as BackupInput::openFile does
// when it cannot be opened, or with the read error.
Result<DatabaseRows> readBackupFileRows(const std::string& path, int64_t now, const BackupLimits& limits = {});

// One transaction: clears projects, tasks, folders, meta and images, puts
// `rows`, and clears the outbox too when `clearOutbox`. On any failure the
// database keeps its old contents.
// REQUIRES: the writer thread (the Database's owner).
Status replaceWithBackupRows(Database& db, const DatabaseRows& rows, bool clearOutbox);

// The version gate on its own: Ok for version 1, else its message.
Status checkBackupVersion(const Json& schemaVersion);

}  // namespace velmora::store
