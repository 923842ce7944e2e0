/*
 * Reads and writes the local side of a sync: it turns outbox entries into rows to push, clears the
 * entries that were sent, and keeps the cursor and flags in the meta table. A push goes through
 * readPushRows and later deleteSentEntries, which compares times so that newer edits stay queued.
 * The first full upload fills a temporary table with the keys the backend already has, then queues
 * whole tables against it in SQL. Steps that belong together share one transaction.
 */
#include "app/sync/local_sync_rows.h"

#include <algorithm>
#include <map>
#include <optional>

#include "app/db/json_parse.h"
#include "app/db/rows.h"
#include "app/sync/row_mapping.h"
#include "app/sync/set_aside.h"

namespace velmora::sync {

namespace {

using store::Database;
using store::OutboxEntry;
using store::OutboxOp;
using store::Table;

Status putEntry(Database& db, std::string_view table, std::string id, int64_t at) {
  return store::putOutboxEntry(db, OutboxEntry{std::string(table), std::move(id), OutboxOp::kUpsert, at});
}

// Every row of `table` → one upsert entry at the time `timeOf` gives.
Status queueTable(Database& db, Table table, std::string_view outboxTable,
                  const std::function<std::optional<int64_t>(std::string_view key, const Json&)>& timeOf) {
  // Entries are gathered first and written after the walk, so the outbox is not written while the
  // table is still being read. A row that does not parse, or for which `timeOf` gives nothing, is
  // left out.
  std::vector<std::pair<std::string, int64_t>> entries;
  Status s = store::forEachRow(db, table, [&](std::string_view key, std::string_view text) {
    auto row = store::parseJson(text);
    if (!row) return Status::Ok();
    if (auto at = timeOf(key, *row)) entries.emplace_back(std::string(key), *at);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  for (auto& [key, at] : entries) {
    s = putEntry(db, outboxTable, std::move(key), at);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

std::optional<Table> localTableOf(std::string_view remote) {
  if (remote == "projects") return Table::kProjects;
  if (remote == "tasks") return Table::kTasks;
  if (remote == "folders") return Table::kFolders;
  if (remote == "images") return Table::kImages;
  if (remote == "kv_settings") return Table::kMeta;
  return std::nullopt;
}

Result<Json> readCursorMap(Database& db) {
  auto stored = store::getMetaValue(db, kCursorKey);
  if (!stored.ok()) return stored.status();
  // A stored value that is not an object counts as empty, so callers can index the result by table
  // name.
  if (stored.value() && stored.value()->is_object()) return *stored.value();
  return Json::object();
}

Result<std::vector<PushRow>> readPushRows(Database& db, const std::string& table,
                                          const std::vector<OutboxEntry>& entries, const std::string& userId,
                                          std::vector<OutboxEntry>* malformed) {
  auto local = localTableOf(table);
  if (!local) return Result<std::vector<PushRow>>::Error("unknown sync table " + table);
  std::vector<PushRow> rows;
  rows.reserve(entries.size());
  for (const OutboxEntry& e : entries) {
    // For a setting the entity id is the meta key itself. A failed read here ends the call even
    // when `malformed` is given.
    if (*local == Table::kMeta) {
      auto value = store::getMetaValue(db, e.entityId);
      if (!value.ok()) return value.status();
      if (!value.value()) continue;
      rows.push_back({e, remoteSettingRow(e.entityId, *value.value(), userId, e.updatedAt)});
      continue;
    }
    auto found = store::getRow(db, *local, e.entityId);
    // This must come before the plain error return below: with `malformed` set, one bad record is
    // listed and the rest of the batch still goes out.
    if (!found.ok() && malformed) {
      malformed->push_back(e);
      continue;
    }
    if (!found.ok()) return found.status();
    if (!found.value()) continue;
    Json& record = *found.value();
    switch (*local) {
      case Table::kProjects:
        rows.push_back({e, remoteProjectRow(record, userId, e.updatedAt)});
        break;
      case Table::kFolders:
        rows.push_back({e, remoteFolderRow(record, userId, e.updatedAt)});
        break;
      case Table::kTasks:
        rows.push_back({e, remoteTaskRow(record, userId, e.updatedAt)});
        break;
      default:
        // Images reach this branch; the record is local to this pass of the loop, so it can be
        // moved out.
        rows.push_back({e, std::move(record)});
        break;
    }
  }
  return rows;
}

Status deleteSentEntries(Database& db, const std::vector<OutboxEntry>& sent) {
  return store::inTransaction(db, [&]() -> Status {
    // The time works as a version stamp. If an entry was sent at 100 and the record was edited
    // again at 150, the stored entry holds 150, nothing matches and the newer edit stays queued.
    auto stmt = db.cached(
        "DELETE FROM outbox WHERE \"table\" = ? AND entityId = ? AND json_extract(json, '$.op') = ?"
        " AND json_extract(json, '$.updatedAt') = ?");
    if (!stmt.ok()) return stmt.status();
    std::map<std::string, std::vector<std::string>> byTable;
    for (const OutboxEntry& e : sent) {
      store::Statement& st = *stmt.value();
      st.bind(1, e.table).bind(2, e.entityId).bind(3, store::toString(e.op)).bind(4, e.updatedAt);
      Status s = st.run();
      if (!s.ok()) return s;
      // Collected for each sent entry, also when the DELETE matched nothing: the backend took the
      // row either way.
      byTable[e.table].push_back(e.entityId);
    }
    // A row the backend took is no longer one it refused.
    for (const auto& [table, ids] : byTable) {
      Status s = dropSetAside(db, table, ids);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  });
}

Result<std::set<std::string>> pendingEntityIds(Database& db, const std::string& table) {
  auto entries = store::listOutbox(db);
  if (!entries.ok()) return entries.status();
  std::set<std::string> ids;
  // Upserts and deletes both count as pending, since the operation is not looked at.
  for (const auto& e : entries.value()) {
    if (e.table == table) ids.insert(e.entityId);
  }
  return ids;
}

Result<int64_t> readCursor(Database& db, const std::string& table) {
  auto map = readCursorMap(db);
  if (!map.ok()) return map.status();
  // A table missing from the map and a value that is not a readable instant both give 0.
  return instantValue(map.value().value(table, Json())).value_or(0);
}

Result<bool> readFlag(Database& db, std::string_view key) {
  auto v = store::getMetaValue(db, key);
  if (!v.ok()) return v.status();
  // Only a stored boolean true counts; a missing key or another type reads as false.
  return v.value() && v.value()->is_boolean() && v.value()->get<bool>();
}

namespace {

// An instant in an index column, as instantValue reads a member.
std::string columnInstant(const char* column) {
  // A real such as 1700.9 is cut to 1700. Other types and reals beyond the limit match no branch
  // and give NULL, so the caller's coalesce moves on to its next time.
  const std::string c = column;
  return "CASE WHEN typeof(" + c + ") = 'integer' THEN " + c + " WHEN typeof(" + c + ") = 'real' AND abs(" + c +
         ") <= 9.0e15 THEN CAST(" + c + " AS INTEGER) END";
}

// An instant in a member of the stored JSON; NULL for a row that does not parse.
std::string memberInstant(const char* member) {
  // json_valid has to be tested first, because json_extract raises an error on malformed text and
  // one bad row would then fail the whole INSERT. CASE evaluates the inner part only for valid
  // rows.
  const std::string path = std::string("'$.") + member + "'";
  const std::string v = "json_extract(json, " + path + ")";
  return "CASE WHEN json_valid(json) THEN CASE json_type(json, " + path + ") WHEN 'integer' THEN " + v +
         " WHEN 'real' THEN CASE WHEN abs(" + v + ") <= 9.0e15 THEN CAST(" + v + " AS INTEGER) END END END";
}

// One upsert entry per row of `table`, at the time `timeSql` gives, in one statement.
// Every row of `table` except the keys in temp.sync_on_server under the same
// outbox table name.
Status queueAll(Database& db, const char* table, const char* key, std::string_view outboxTable,
                const std::string& timeSql) {
  // The table, key and time expressions become part of the SQL text, so pass only names and SQL
  // written in code, not data. ?1 is bound once and serves as the table value, the JSON member and
  // the filter. OR REPLACE lets a new entry take the place of one it conflicts with.
  const std::string sql = std::string("INSERT OR REPLACE INTO outbox (\"table\", entityId, json) SELECT ?1, ") + key +
                          ", json_object('table', ?1, 'entityId', " + key + ", 'op', 'upsert', 'updatedAt', " +
                          timeSql + ") FROM " + table + " WHERE " + key +
                          " NOT IN (SELECT key FROM temp.sync_on_server WHERE tbl = ?1)";
  auto stmt = db.prepare(sql);
  if (!stmt.ok()) return stmt.status();
  stmt.value().bind(1, outboxTable);
  return stmt.value().run();
}

Status fillOnServer(Database& db, const KeysByTable& onServer) {
  // The temporary table lives as long as the connection, so it is emptied before each use. `key`
  // must stay NOT NULL: a single NULL in the list would make NOT IN yield NULL and queueAll would
  // skip rows it should queue.
  Status s = db.exec("CREATE TEMP TABLE IF NOT EXISTS sync_on_server (tbl TEXT NOT NULL, key TEXT NOT NULL)");
  if (s.ok()) s = db.exec("DELETE FROM temp.sync_on_server");
  if (!s.ok()) return s;
  auto insert = db.prepare("INSERT INTO temp.sync_on_server (tbl, key) VALUES (?, ?)");
  if (!insert.ok()) return insert.status();
  // The outbox names its tables as the backend does.
  for (const auto& [remote, keys] : onServer) {
    for (const std::string& k : keys) {
      insert.value().bind(1, remote).bind(2, k);
      s = insert.value().run();
      if (!s.ok()) return s;
    }
  }
  return Status::Ok();
}

}  // namespace

// fillOnServer has to run before the first queueAll, which reads the temporary table it creates.
// Each later step runs only if the one before it succeeded.
Status queueEverything(Database& db, int64_t now, const KeysByTable& onServer) {
  return store::inTransaction(db, [&]() -> Status {
    Status skip = fillOnServer(db, onServer);
    if (!skip.ok()) return skip;
    // Projects keep both times in index columns; tasks and folders may lack
    // updatedAt, which only their JSON holds.
    Status s = queueAll(db, "projects", "id", store::kOutboxProjects,
                        "coalesce(" + columnInstant("updatedAt") + ", " + columnInstant("createdAt") + ", 0)");
    if (s.ok()) {
      // A task without updatedAt in its JSON and with createdAt 500 is queued at 500; with neither
      // time it is queued at 0, so a row is never dropped for lack of a time.
      s = queueAll(db, "tasks", "id", store::kOutboxTasks,
                   "coalesce(" + memberInstant("updatedAt") + ", " + columnInstant("createdAt") + ", 0)");
    }
    if (s.ok()) {
      s = queueAll(db, "folders", "id", store::kOutboxFolders,
                   "coalesce(" + memberInstant("updatedAt") + ", " + columnInstant("createdAt") + ", 0)");
    }
    if (s.ok())
      s = queueAll(db, "images", "hash", store::kOutboxImages, "coalesce(" + columnInstant("createdAt") + ", 0)");
    if (!s.ok()) return s;
    // Few rows; which keys sync is decided by isSyncedMetaKey alone.
    auto keys = db.prepare("SELECT key FROM meta");
    if (!keys.ok()) return keys.status();
    // The keys are copied out because the column text belongs to the statement, which is stepped
    // on and then reset before the outbox is written.
    std::vector<std::string> synced;
    for (;;) {
      auto row = keys.value().step();
      if (!row.ok()) return row.status();
      if (!row.value()) break;
      std::string_view key = keys.value().columnText(0);
      if (store::isSyncedMetaKey(key)) synced.emplace_back(key);
    }
    keys.value().reset();
    // The temporary table filters only the queueAll statements, so settings the pull already wrote
    // are checked here against `onServer` directly.
    const auto pulledSettings = onServer.find("kv_settings");
    for (auto& key : synced) {
      if (pulledSettings != onServer.end() && pulledSettings->second.count(key)) continue;
      s = putEntry(db, store::kOutboxSettings, std::move(key), now);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  });
}

Result<bool> queueImagesOnce(Database& db) {
  bool queued = false;
  Status s = store::inTransaction(db, [&]() -> Status {
    auto done = readFlag(db, kImagesMigratedKey);
    if (!done.ok()) return done.status();
    // The flag is read and set in the same transaction as the entries, so a repeated call stops
    // here and returns false.
    if (done.value()) return Status::Ok();
    Status q = queueTable(db, Table::kImages, store::kOutboxImages, [&](std::string_view, const Json& row) {
      queued = true;
      return std::optional<int64_t>(instantValue(row.value("createdAt", Json())).value_or(0));
    });
    if (!q.ok()) return q;
    return store::putMeta(db, kImagesMigratedKey, true);
  });
  if (!s.ok()) return s;
  return queued;
}

Status markBootstrapped(Database& db) {
  return store::inTransaction(db, [&]() -> Status {
    // Setting the image flag as well makes a later queueImagesOnce return without queueing the
    // images a second time.
    Status s = store::putMeta(db, kBootstrappedKey, true);
    if (s.ok()) s = store::putMeta(db, kImagesMigratedKey, true);
    return s;
  });
}

Status forgetSyncState(Database& db) {
  return store::inTransaction(db, [&]() -> Status {
    // The images flag is left in place, so queueImagesOnce stays idle after this; queueEverything
    // does not look at that flag and queues images regardless.
    Status s = store::clearOutbox(db);
    if (s.ok()) s = store::deleteRow(db, Table::kMeta, kBootstrappedKey);
    if (s.ok()) s = store::deleteRow(db, Table::kMeta, kCursorKey);
    if (s.ok()) s = store::deleteRow(db, Table::kMeta, kSetAsideKey);
    return s;
  });
}

}  // namespace velmora::sync
