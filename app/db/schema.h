// The schema of the local database and its versions.
//
// `PRAGMA user_version` is the schema version. Version 0 is a new, empty
// file. An older database is brought forward one version at a time; each
// step first changes the schema, then upgrades the existing rows, all inside
// the one transaction that Database::open() holds, so that a failed upgrade
// leaves the file at its old version.
//
//   1  tables projects, tasks, folders, meta with their indexes
//   2  folders gain the index parentId; rows without parentId get null
//   3  table images
//   4  date-only due dates move to 23:59:59.999 of their day in the zone of
//      the stored `timezone` setting (empty or missing: the device's zone)
//   5  table outbox; task and folder rows without updatedAt get createdAt
//      (or the current instant when that is missing too)
//   6  projects gain the columns content and canvas, last, and every
//      project row moves those two members there (rows.h); the rows' JSON
//      is otherwise unchanged, so backups and sync rows read the same
//
// Thread: the Database's owner.
#pragma once

#include "app/core/status.h"

namespace velmora::store {

class Database;

inline constexpr int kSchemaVersion = 6;

// REQUIRES: a transaction is open.
Result<int> readSchemaVersion(Database& db);

// Runs the steps after `fromVersion` up to kSchemaVersion and sets the
// version. REQUIRES: a write transaction is open; 0 <= fromVersion.
Status upgradeSchema(Database& db, int fromVersion);

}  // namespace velmora::store
