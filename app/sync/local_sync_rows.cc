#include "app/sync/local_sync_rows.h"

#include <algorithm>
#include <optional>

#include "app/db/json_parse.h"
#include "app/db/rows.h"
#include "app/sync/row_mapping.h"

namespace velmora::sync {

namespace {

using store::Database;
using store::OutboxEntry;
using store::OutboxOp;
using store::Table;

std::optional<Table> localTable(std::string_view remote) {
  if (remote == "projects") return Table::kProjects;
  if (remote == "tasks") return Table::kTasks;
  if (remote == "folders") return Table::kFolders;
  if (remote == "images") return Table::kImages;
  if (remote == "kv_settings") return Table::kMeta;
  return std::nullopt;
}

const Json* memberOf(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

Status putEntry(Database& db, std::string_view table, std::string id, int64_t at) {
  return store::putOutboxEntry(db, OutboxEntry{std::string(table), std::move(id), OutboxOp::kUpsert, at});
}

// Every row of `table` → one upsert entry at the time `timeOf` gives.
Status queueTable(Database& db, Table table, std::string_view outboxTable,
                  const std::function<std::optional<int64_t>(std::string_view key, const Json&)>& timeOf) {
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

std::optional<int64_t> recordTime(const Json& row) {
  if (auto at = instantValue(row.value("updatedAt", Json())); at) return at;
  if (auto at = instantValue(row.value("createdAt", Json())); at) return at;
  return int64_t{0};
}

Result<Json> readCursorMap(Database& db) {
  auto stored = store::getMetaValue(db, kCursorKey);
  if (!stored.ok()) return stored.status();
  if (stored.value() && stored.value()->is_object()) return *stored.value();
  return Json::object();
}

}  // namespace

Result<std::vector<PushRow>> readPushRows(Database& db, const std::string& table,
                                          const std::vector<OutboxEntry>& entries, const std::string& userId) {
  auto local = localTable(table);
  if (!local) return Result<std::vector<PushRow>>::Error("unknown sync table " + table);
  std::vector<PushRow> rows;
  rows.reserve(entries.size());
  for (const OutboxEntry& e : entries) {
    if (*local == Table::kMeta) {
      auto value = store::getMetaValue(db, e.entityId);
      if (!value.ok()) return value.status();
      if (!value.value()) continue;
      rows.push_back({e, remoteSettingRow(e.entityId, *value.value(), userId, e.updatedAt)});
      continue;
    }
    auto found = store::getRow(db, *local, e.entityId);
    if (!found.ok()) return found.status();
    if (!found.value()) continue;
    Json& record = *found.value();
    switch (*local) {
      case Table::kProjects: rows.push_back({e, remoteProjectRow(record, userId, e.updatedAt)}); break;
      case Table::kFolders: rows.push_back({e, remoteFolderRow(record, userId, e.updatedAt)}); break;
      case Table::kTasks: rows.push_back({e, remoteTaskRow(record, userId, e.updatedAt)}); break;
      default: rows.push_back({e, std::move(record)}); break;
    }
  }
  return rows;
}

Status deleteSentEntries(Database& db, const std::vector<OutboxEntry>& sent) {
  return store::inTransaction(db, [&]() -> Status {
    for (const OutboxEntry& e : sent) {
      auto current = store::getOutboxEntry(db, e.table, e.entityId);
      if (!current.ok()) return current.status();
      if (!current.value() || !(*current.value() == e)) continue;
      Status s = store::deleteOutboxEntry(db, e.table, e.entityId);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  });
}

Result<std::set<std::string>> pendingEntityIds(Database& db, const std::string& table) {
  auto entries = store::listOutbox(db);
  if (!entries.ok()) return entries.status();
  std::set<std::string> ids;
  for (const auto& e : entries.value()) {
    if (e.table == table) ids.insert(e.entityId);
  }
  return ids;
}

Result<int64_t> readCursor(Database& db, const std::string& table) {
  auto map = readCursorMap(db);
  if (!map.ok()) return map.status();
  return instantValue(map.value().value(table, Json())).value_or(0);
}

Result<MergeOutcome> mergePulledRows(Database& db, const MergeInput& in,
                                     const std::function<void(const std::string&)>& warn) {
  auto local = localTable(in.table);
  if (!local) return Result<MergeOutcome>::Error("unknown sync table " + in.table);
  const std::string keyColumn(remoteKeyColumn(in.table));
  MergeOutcome out;
  Status s = store::inTransaction(db, [&]() -> Status {
    if (in.stillCurrent && !in.stillCurrent()) return Status::Error("sync was switched off");
    auto cursorMap = readCursorMap(db);
    if (!cursorMap.ok()) return cursorMap.status();
    out.cursor = instantValue(cursorMap.value().value(in.table, Json())).value_or(0);
    auto advance = [&](int64_t at) {
      if (!out.held) out.cursor = std::max(out.cursor, at);
    };
    for (const Json& row : in.rows) {
      const Json* keyValue = row.is_object() ? memberOf(row, keyColumn.c_str()) : nullptr;
      const Json* updatedValue = row.is_object() ? memberOf(row, "updated_at") : nullptr;
      std::optional<int64_t> updatedAt = updatedValue ? instantValue(*updatedValue) : std::nullopt;
      if (!keyValue || !keyValue->is_string() || keyValue->get_ref<const std::string&>().empty() || !updatedAt) {
        warn("[sync] a pulled " + in.table + " row without a key or updated_at was skipped");
        if (updatedAt) advance(*updatedAt);
        continue;
      }
      const std::string& key = keyValue->get_ref<const std::string&>();
      const bool deleted = !row.value("deleted_at", Json()).is_null();
      if (*local == Table::kMeta && !store::isSyncedMetaKey(key)) {
        advance(*updatedAt);
        continue;
      }

      auto pending = store::getOutboxEntry(db, in.table, key);
      if (!pending.ok()) return pending.status();
      std::optional<int64_t> pendingAt;
      if (pending.value()) pendingAt = pending.value()->updatedAt;
      std::optional<int64_t> localAt;
      if (!pendingAt && (*local == Table::kProjects || *local == Table::kTasks || *local == Table::kFolders)) {
        auto current = store::getRow(db, *local, key);
        if (!current.ok()) return current.status();
        if (current.value()) localAt = localTimeOf(in.table, *current.value());
      }
      if (!remoteWins(*updatedAt, pendingAt, localAt)) {
        advance(*updatedAt);
        continue;
      }
      if (*local == Table::kProjects && in.heldProjects.count(key)) {
        out.held = true;
        continue;
      }

      // Build the local row (or the deletion) before touching anything.
      std::optional<Json> replacement;
      switch (*local) {
        case Table::kProjects: replacement = localProjectFromRemote(row); break;
        case Table::kFolders: replacement = localFolderFromRemote(row); break;
        case Table::kTasks:
          if (!deleted) replacement = localTaskFromRemote(row);
          break;
        case Table::kMeta:
          if (!deleted) replacement = Json{{"key", key}, {"value", row.value("value", Json())}};
          break;
        case Table::kImages:
          if (deleted) break;
          if (const Json* data = memberOf(row, "data"); data && data->is_string()) {
            replacement = localImageFromRemote(row, data->get<std::string>());
            break;
          }
          if (auto f = in.images.find(key); f != in.images.end() && f->second.kind == FetchedImage::Kind::kReady) {
            replacement = localImageFromRemote(row, f->second.dataUrl);
          } else if (f != in.images.end() && f->second.kind == FetchedImage::Kind::kMissing) {
            warn("[sync] image " + key + " is not in the bucket; skipped");
            advance(*updatedAt);
            continue;
          } else {
            // Not fetched (a transient failure): stop here and fetch it again next time.
            out.held = true;
            continue;
          }
          break;
      }

      if (pending.value()) {
        Status d = store::deleteOutboxEntry(db, in.table, key);
        if (!d.ok()) return d;
      }
      Status w = replacement ? store::putRow(db, *local, *replacement) : store::deleteRow(db, *local, key);
      if (!w.ok()) return w;
      if (deleted && *local == Table::kImages) out.removedImages.push_back(key);
      ++out.applied;
      advance(*updatedAt);
    }
    cursorMap.value()[in.table] = out.cursor;
    return store::putMeta(db, kCursorKey, cursorMap.value());
  });
  if (!s.ok()) return s;
  return out;
}

Result<bool> readFlag(Database& db, std::string_view key) {
  auto v = store::getMetaValue(db, key);
  if (!v.ok()) return v.status();
  return v.value() && v.value()->is_boolean() && v.value()->get<bool>();
}

Status queueEverything(Database& db, int64_t now) {
  return store::inTransaction(db, [&]() -> Status {
    auto byRecordTime = [](std::string_view, const Json& row) { return recordTime(row); };
    Status s = queueTable(db, Table::kProjects, store::kOutboxProjects, byRecordTime);
    if (s.ok()) s = queueTable(db, Table::kTasks, store::kOutboxTasks, byRecordTime);
    if (s.ok()) s = queueTable(db, Table::kFolders, store::kOutboxFolders, byRecordTime);
    if (s.ok()) {
      s = queueTable(db, Table::kImages, store::kOutboxImages, [](std::string_view, const Json& row) {
        return std::optional<int64_t>(instantValue(row.value("createdAt", Json())).value_or(0));
      });
    }
    if (s.ok()) {
      s = queueTable(db, Table::kMeta, store::kOutboxSettings, [now](std::string_view key, const Json&) {
        return store::isSyncedMetaKey(key) ? std::optional<int64_t>(now) : std::nullopt;
      });
    }
    return s;
  });
}

Result<bool> queueImagesOnce(Database& db) {
  bool queued = false;
  Status s = store::inTransaction(db, [&]() -> Status {
    auto done = readFlag(db, kImagesMigratedKey);
    if (!done.ok()) return done.status();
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
    Status s = store::putMeta(db, kBootstrappedKey, true);
    if (s.ok()) s = store::putMeta(db, kImagesMigratedKey, true);
    return s;
  });
}

Status forgetSyncState(Database& db) {
  return store::inTransaction(db, [&]() -> Status {
    Status s = store::clearOutbox(db);
    if (s.ok()) s = store::deleteRow(db, Table::kMeta, kBootstrappedKey);
    if (s.ok()) s = store::deleteRow(db, Table::kMeta, kCursorKey);
    return s;
  });
}

}  // namespace velmora::sync
