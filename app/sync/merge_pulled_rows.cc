/*
 * Merges one page of pulled rows into the local tables. Each row is first checked and mapped to a
 * candidate that says what happens if it wins; then, in one transaction, the page goes into a
 * temporary table and a single join fetches the local and pending times. The merge rule is applied
 * row by row, winners are written with set-based statements, and the cursor is stored last. A
 * row's index in the page is its `seq` throughout, which links candidates, the temporary table and
 * the winner list.
 */
#include "app/sync/merge_pulled_rows.h"

#include <algorithm>
#include <optional>

#include "app/db/outbox.h"
#include "app/db/rows.h"
#include "app/sync/local_sync_rows.h"
#include "app/sync/row_mapping.h"
#include "app/sync/set_aside.h"

namespace velmora::sync {

namespace {

using store::Database;
using store::Table;

// What a row that wins the merge rule does.
enum class OnWin { kWrite, kDelete, kHold, kSkip };

// One pulled row on its way through the merge. `onWin` is settled before the merge rule runs and
// matters only if the row wins.
struct Candidate {
  std::string key;
  int64_t updatedAt = 0;
  OnWin onWin = OnWin::kWrite;
  std::string text;  // kWrite: the local row's stored JSON
  bool deleted = false;
  // Filled from the database.
  std::optional<int64_t> pendingAt;
  // Stays empty for images and settings, for a record that does not exist locally and for one
  // without a readable time.
  std::optional<int64_t> localAt;
};

const Json* memberOf(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// The replace handler puts a replacement character in place of invalid UTF-8, where the default
// would throw and lose the page.
std::string dumpRow(const Json& row) { return row.dump(-1, ' ', false, Json::error_handler_t::replace); }

// An instant read from a member of a stored row, as instantValue reads it.
std::string instantSql(const char* alias, const char* member) {
  const std::string v = std::string("json_extract(") + alias + ".json, '$." + member + "')";
  return std::string("CASE json_type(") + alias + ".json, '$." + member + "') WHEN 'integer' THEN " + v +
         " WHEN 'real' THEN CASE WHEN abs(" + v + ") <= 9.0e15 THEN CAST(" + v + " AS INTEGER) END END";
}

// A member copied into an index column as putRow binds it: scalars as they
// are, objects and arrays as NULL.
std::string indexSql(const char* member) {
  // json_extract would return an object or array as JSON text, which must not end up in an index
  // column.
  const std::string path = std::string("'$.") + member + "'";
  return "CASE json_type(json, " + path + ") WHEN 'object' THEN NULL WHEN 'array' THEN NULL ELSE json_extract(json, " +
         path + ") END";
}

// The local row a winning remote row becomes, or what else it does.
void decideOnWin(Table local, const MergeInput& in, const Json& row, Candidate& c,
                 const std::function<void(const std::string&)>& warn) {
  switch (local) {
    // A deleted project or folder is still written as a row, whereas deleted tasks, settings and
    // images are removed locally.
    case Table::kProjects:
      // A held project has a local write that is not flushed yet, so the database does not show it
      // and the merge rule could not weigh it.
      if (in.heldProjects.count(c.key)) {
        c.onWin = OnWin::kHold;
        return;
      }
      c.text = dumpRow(localProjectFromRemote(row));
      return;
    case Table::kFolders: c.text = dumpRow(localFolderFromRemote(row)); return;
    case Table::kTasks:
      if (c.deleted) c.onWin = OnWin::kDelete;
      else c.text = dumpRow(localTaskFromRemote(row));
      return;
    case Table::kMeta:
      if (c.deleted) c.onWin = OnWin::kDelete;
      else c.text = dumpRow(Json{{"key", c.key}, {"value", row.value("value", Json())}});
      return;
    case Table::kImages: {
      if (c.deleted) {
        c.onWin = OnWin::kDelete;
        return;
      }
      // Inline data takes precedence; the fetched pictures are consulted only for a row without
      // it.
      if (const Json* data = memberOf(row, "data"); data && data->is_string()) {
        c.text = dumpRow(localImageFromRemote(row, data->get<std::string>()));
        return;
      }
      auto f = in.images.find(c.key);
      if (f != in.images.end() && f->second.kind == FetchedImage::Kind::kReady) {
        c.text = dumpRow(localImageFromRemote(row, f->second.dataUrl));
      } else if (f != in.images.end() && f->second.kind == FetchedImage::Kind::kMissing) {
        // Holding this row would pin the cursor for as long as the picture is missing, so it is
        // passed over.
        c.onWin = OnWin::kSkip;
      } else {
        // Not fetched (a transient failure): stop here and fetch it again next time.
        c.onWin = OnWin::kHold;
      }
      return;
    }
  }
}

Status run(Database& db, const std::string& sql, const std::function<void(store::Statement&)>& bind = {}) {
  auto stmt = db.cached(sql);
  if (!stmt.ok()) return stmt.status();
  if (bind) bind(*stmt.value());
  return stmt.value()->run();
}

// Fills each candidate's pending entry time and local record time with one
// query over the page.
Status lookUp(Database& db, const std::string& table, Table local, std::vector<Candidate*>& bySeq) {
  const store::TableSpec& spec = store::tableSpec(local);
  const bool hasLocalTime = local == Table::kProjects || local == Table::kTasks || local == Table::kFolders;
  // The left joins keep each page row even without an outbox entry or local record. Columns 3 to 5
  // exist only for tables with a local time, so they may be read only under `hasLocalTime`.
  std::string sql = "SELECT p.seq, o.entityId IS NOT NULL, CAST(json_extract(o.json, '$.updatedAt') AS INTEGER)";
  if (hasLocalTime) {
    sql += ", l.json IS NOT NULL, " + instantSql("l", "updatedAt") + ", " + instantSql("l", "createdAt");
  }
  sql += " FROM temp.sync_pulled p LEFT JOIN outbox o ON o.\"table\" = ? AND o.entityId = p.key";
  if (hasLocalTime) sql += std::string(" LEFT JOIN ") + spec.name + " l ON l." + spec.key + " = p.key";
  auto stmt = db.cached(sql);
  if (!stmt.ok()) return stmt.status();
  store::Statement& st = *stmt.value();
  st.bind(1, table);
  for (;;) {
    auto row = st.step();
    if (!row.ok()) return row.status();
    if (!row.value()) break;
    Candidate& c = *bySeq.at(static_cast<size_t>(st.columnInt(0)));
    // An entry whose time is missing still counts as pending, at time 0.
    if (st.columnInt(1)) c.pendingAt = st.isNull(2) ? 0 : st.columnInt(2);
    if (hasLocalTime && st.columnInt(3)) {
      // Tasks and folders fall back on createdAt; a project without updatedAt keeps an empty local
      // time.
      if (!st.isNull(4)) c.localAt = st.columnInt(4);
      else if (local != Table::kProjects && !st.isNull(5)) c.localAt = st.columnInt(5);
    }
  }
  st.reset();
  return Status::Ok();
}

// Writes the winners (flagged in the page table) in three statements.
Status writeWinners(Database& db, const std::string& table, Table local, const std::string& winnerSeqs) {
  const store::TableSpec& spec = store::tableSpec(local);
  // The winners arrive as a JSON array such as [0,2], so one cached statement serves a page of any
  // size. This step comes first because the statements below select on `win`.
  Status s = run(db, "UPDATE temp.sync_pulled SET win = 1 WHERE seq IN (SELECT value FROM json_each(?))",
                 [&](store::Statement& st) { st.bind(1, winnerSeqs); });
  if (!s.ok()) return s;
  // The remote change wins over the unsent local one.
  s = run(db, "DELETE FROM outbox WHERE \"table\" = ? AND entityId IN (SELECT key FROM temp.sync_pulled WHERE win = 1)",
          [&](store::Statement& st) { st.bind(1, table); });
  if (!s.ok()) return s;
  // A NULL json means deletion only together with win = 1. Held and skipped rows also have NULL
  // json, but they are never flagged, so their local records stay.
  s = run(db, std::string("DELETE FROM ") + spec.name + " WHERE " + spec.key +
                  " IN (SELECT key FROM temp.sync_pulled WHERE win = 1 AND json IS NULL)");
  if (!s.ok()) return s;
  std::string columns = spec.key;
  std::string values = "key";
  for (const char* c : spec.indexed) {
    columns += std::string(", ") + c;
    values += ", " + indexSql(c);
  }
  // Writing in page order means that if a key occurs twice, its later row is inserted last.
  return run(db, std::string("INSERT OR REPLACE INTO ") + spec.name + " (" + columns + ", json) SELECT " + values +
                     ", json FROM temp.sync_pulled WHERE win = 1 AND json IS NOT NULL ORDER BY seq");
}

}  // namespace

Result<MergeOutcome> mergePulledRows(Database& db, const MergeInput& in,
                                     const std::function<void(const std::string&)>& warn) {
  auto local = localTableOf(in.table);
  if (!local) return Result<MergeOutcome>::Error("unknown sync table " + in.table);
  const std::string keyColumn(remoteKeyColumn(in.table));

  // Each row checked and mapped once; nullopt for a row that is skipped
  // before the merge rule (malformed, or a setting that stays on the device).
  std::vector<std::optional<Candidate>> rows(in.rows.size());
  std::vector<std::optional<int64_t>> skippedAt(in.rows.size());
  std::vector<Candidate*> bySeq(in.rows.size(), nullptr);
  for (size_t i = 0; i < in.rows.size(); ++i) {
    const Json& row = in.rows[i];
    const Json* keyValue = row.is_object() ? memberOf(row, keyColumn.c_str()) : nullptr;
    const Json* updatedValue = row.is_object() ? memberOf(row, "updated_at") : nullptr;
    std::optional<int64_t> updatedAt = updatedValue ? instantValue(*updatedValue) : std::nullopt;
    if (!keyValue || !keyValue->is_string() || keyValue->get_ref<const std::string&>().empty() || !updatedAt) {
      warn("[sync] a pulled " + in.table + " row without a key or updated_at was skipped");
      // Keeping the time, when there is one, lets the cursor move past a row that would be skipped
      // again on each pull.
      skippedAt[i] = updatedAt;
      continue;
    }
    const std::string& key = keyValue->get_ref<const std::string&>();
    if (*local == Table::kMeta && !store::isSyncedMetaKey(key)) {
      skippedAt[i] = updatedAt;
      continue;
    }
    Candidate c;
    c.key = key;
    c.updatedAt = *updatedAt;
    // A missing deleted_at and an explicit null both mean the row is live.
    c.deleted = !row.value("deleted_at", Json()).is_null();
    decideOnWin(*local, in, row, c, warn);
    rows[i] = std::move(c);
    // `rows` has its full size from the start and must not be resized, or these pointers would
    // dangle.
    bySeq[i] = &*rows[i];
  }

  MergeOutcome out;
  out.held = in.heldBefore;
  Status s = db.exec("CREATE TEMP TABLE IF NOT EXISTS sync_pulled (seq INTEGER PRIMARY KEY, key TEXT NOT NULL,"
                     " json TEXT, win INTEGER NOT NULL DEFAULT 0)");
  if (!s.ok()) return s;
  s = store::inTransaction(db, [&]() -> Status {
    // Checked inside the transaction and before its first write, so a sync that was switched off
    // stores neither rows nor a cursor.
    if (in.stillCurrent && !in.stillCurrent()) return Status::Error("sync was switched off");
    Status w = db.exec("DELETE FROM temp.sync_pulled");
    if (!w.ok()) return w;
    auto insert = db.cached("INSERT INTO temp.sync_pulled (seq, key, json) VALUES (?, ?, ?)");
    if (!insert.ok()) return insert.status();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i]) continue;
      store::Statement& st = *insert.value();
      st.bind(1, static_cast<int64_t>(i)).bind(2, rows[i]->key);
      if (rows[i]->onWin == OnWin::kWrite) st.bind(3, rows[i]->text);
      else st.bindNull(3);
      w = st.run();
      if (!w.ok()) return w;
    }
    w = lookUp(db, in.table, *local, bySeq);
    if (!w.ok()) return w;

    auto cursorMap = readCursorMap(db);
    if (!cursorMap.ok()) return cursorMap.status();
    out.cursor = instantValue(cursorMap.value().value(in.table, Json())).value_or(0);
    const int64_t before = out.cursor;
    auto advance = [&](int64_t at) {
      // Once a row is held the cursor stops for the rest of the page, while later rows are still
      // merged.
      if (!out.held) out.cursor = std::max(out.cursor, at);
    };
    Json winners = Json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i]) {
        if (skippedAt[i]) advance(*skippedAt[i]);
        continue;
      }
      const Candidate& c = *rows[i];
      // The rule comes before the hold check, so a row that loses anyway cannot stop the cursor.
      if (!remoteWins(c.updatedAt, c.pendingAt, c.localAt)) {
        advance(c.updatedAt);
        continue;
      }
      if (c.onWin == OnWin::kHold) {
        // With rows at 10, 20 and 30 where 20 is held, 10 and 30 are applied and the cursor stays
        // at 10, so a pull from there meets 20 again.
        out.held = true;
        continue;
      }
      if (c.onWin == OnWin::kSkip) {
        warn("[sync] image " + c.key + " is not in the bucket; skipped");
        advance(c.updatedAt);
        continue;
      }
      winners.push_back(i);
      out.appliedKeys.push_back(c.key);
      if (c.deleted && *local == Table::kImages) out.removedImages.push_back(c.key);
      advance(c.updatedAt);
    }
    out.applied = out.appliedKeys.size();
    if (in.morePages && !in.rows.empty()) {
      // Rows that share the last row's time may still come on the next page.
      for (auto it = in.rows.rbegin(); it != in.rows.rend(); ++it) {
        const Json* at = it->is_object() ? memberOf(*it, "updated_at") : nullptr;
        if (auto last = at ? instantValue(*at) : std::nullopt) {
          // If the cursor was 10 and a full page ends at 50, 49 is stored. With a row held and the
          // cursor at 20, it stays 20. The outer max keeps it from falling below where it started.
          out.cursor = std::max(before, std::min(out.cursor, *last - 1));
          break;
        }
      }
    }
    if (!winners.empty()) {
      w = writeWinners(db, in.table, *local, winners.dump());
      if (!w.ok()) return w;
      w = dropSetAside(db, in.table, out.appliedKeys);
      if (!w.ok()) return w;
    }
    // The whole map is written back, even without winners, so the other tables keep their cursors
    // and a page of losing rows still counts as seen.
    cursorMap.value()[in.table] = out.cursor;
    return store::putMeta(db, kCursorKey, cursorMap.value());
  });
  if (!s.ok()) return s;
  return out;
}

}  // namespace velmora::sync
