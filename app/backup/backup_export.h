// Writing the backup file (exportJSON's work, on the writer thread).
//
// The file is one object with two-space indentation and the members
// projects, folders, tasks, meta, exportedAt, schemaVersion, in that order.
// Projects carry their pictures inline (backup_images.h); meta leaves out
// "images-migrated" and "mcp" (the bridge's settings and secret token stay on
// the device); the images table and the outbox are not written.
//
// Rows are read, rewritten and written one at a time, so memory stays near
// the size of the text itself, or near one row's when it goes to a file. A stored row that does not parse is left out
// with a warning rather than failing the whole export.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/status.h"
#include "app/db/database.h"

namespace velmora::store {

inline constexpr int kBackupSchemaVersion = 1;

// Reads everything in one read transaction and returns the file's text.
// REQUIRES: the writer thread (the Database's owner).
Result<std::string> writeBackupText(Database& db, int64_t exportedAt);
// The same text written to `path` (writeFileReplacing of backup_output.h):
// the file there is replaced only by a complete backup.
// REQUIRES: the writer thread.
Status writeBackupFile(Database& db, int64_t exportedAt, const std::string& path);

}  // namespace velmora::store
