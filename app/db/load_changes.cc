/*
 * Reads back changed rows in one transaction, so records and order lists come from the same
 * snapshot. The record passes collect the order keys they need in `orderKeys`, and the lists are
 * fetched last, once those keys are known. A bad record costs only itself, while a failure reading
 * the order lists ends the whole read with an error.
 */
#include "app/db/load_changes.h"

#include <set>

#include "app/db/json_parse.h"
#include "app/db/local_writes.h"
#include "app/db/rows.h"

namespace velmora::store {

namespace {

// A project row's JSON without its documents.
Result<std::optional<Json>> projectMetaRow(Database& db, std::string_view id) {
  auto stmt = db.cached("SELECT json FROM projects WHERE id = ?");
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  st.bind(1, id);
  auto row = st.step();
  if (!row.ok()) {
    st.reset();
    return row.status();
  }
  // The text is parsed before the reset, because SQLite's column memory is not valid after it. A
  // missing row gives an empty optional and a malformed one an error, which lets recordOf warn
  // about the second only.
  std::optional<Json> out;
  if (row.value()) out = parseJson(st.columnText(0));
  const bool malformed = row.value() && !out;
  st.reset();
  if (malformed) return Status::Error("holds malformed JSON");
  return out;
}

// Folds three failures into "gone": an unreadable row and a row `fromJson` rejects each warn, a
// missing row stays silent. Warnings from the parse itself are passed on even when the record is
// kept.
template <typename Record, typename FromJson>
std::optional<Record> recordOf(Database& db, const char* table, const std::string& key,
                               const Result<std::optional<Json>>& row, FromJson fromJson) {
  if (!row.ok()) {
    db.warn(std::string("[store] ") + table + " row " + key + " skipped: " + row.message());
    return std::nullopt;
  }
  if (!row.value()) return std::nullopt;
  ReadWarnings warnings;
  auto record = fromJson(*row.value(), &warnings);
  for (const auto& w : warnings) db.warn("[store] " + w);
  if (!record.ok()) {
    db.warn(std::string("[store] ") + table + " row " + key + " skipped: " + record.message());
    return std::nullopt;
  }
  return std::move(record.value());
}

}  // namespace

Result<ChangedRows> readChangedRows(Database& db, const RemoteChanges& changes) {
  ChangedRows out;
  Status s = db.exec("BEGIN");
  if (!s.ok()) return s;
  std::set<std::string> orderKeys;
  for (const std::string& id : changes.projects) {
    auto p = recordOf<Project>(db, "projects", id, projectMetaRow(db, id), [](const Json& j, ReadWarnings* w) {
      auto project = projectFromJson(j, w);
      if (project.ok()) project.value().dropDocuments();
      return project;
    });
    out.projects.emplace_back(id, std::move(p));
    // Added even when the project is gone; a key without a stored row simply adds nothing to
    // `orders`.
    orderKeys.insert(writes::taskOrderKey(id));
  }
  if (!changes.projects.empty()) orderKeys.insert(std::string(writes::kProjectOrderKey));
  for (const std::string& id : changes.tasks) {
    auto t = recordOf<Task>(db, "tasks", id, getRow(db, Table::kTasks, id),
                            [](const Json& j, ReadWarnings* w) { return taskFromJson(j, w); });
    // Must run before `t` is moved from below. The set merges repeats, so ten changed tasks of one
    // project cost one lookup.
    if (t && t->projectId) orderKeys.insert(writes::taskOrderKey(*t->projectId));
    out.tasks.emplace_back(id, std::move(t));
  }
  for (const std::string& id : changes.folders) {
    auto f = recordOf<Folder>(db, "folders", id, getRow(db, Table::kFolders, id),
                              [](const Json& j, ReadWarnings* w) { return folderFromJson(j, w); });
    out.folders.emplace_back(id, std::move(f));
  }
  bool folderOrders = !changes.folders.empty();
  for (const std::string& key : changes.meta) {
    auto row = getRow(db, Table::kMeta, key);
    std::optional<Json> value;
    // A row lacking a "value" member yields JSON null, which differs from the empty optional of a
    // missing row.
    if (row.ok() && row.value()) value = row.value()->value("value", Json());
    if (key.starts_with("folderOrder:")) folderOrders = true;
    if (key.starts_with("taskOrder:") || key == writes::kProjectOrderKey) orderKeys.insert(key);
    out.meta.emplace_back(key, std::move(value));
  }
  if (folderOrders) {
    // ';' directly follows ':' in ASCII, so this half-open range holds exactly the keys with the
    // prefix: "folderOrder:root" is inside, "folderOrders" is not.
    auto stmt = db.prepare("SELECT key, json FROM meta WHERE key >= 'folderOrder:' AND key < 'folderOrder;'");
    if (!stmt.ok()) s = stmt.status();
    for (bool more = s.ok(); more;) {
      auto row = stmt.value().step();
      if (!row.ok()) {
        s = row.status();
        break;
      }
      more = row.value();
      if (!more) break;
      if (auto j = parseJson(stmt.value().columnText(1))) {
        out.orders.emplace(std::string(stmt.value().columnText(0)), j->value("value", Json()));
      }
    }
  }
  for (const std::string& key : orderKeys) {
    if (!s.ok()) break;
    auto value = getMetaValue(db, key);
    if (!value.ok()) {
      s = value.status();
    } else if (value.value()) {
      out.orders.emplace(key, std::move(*value.value()));
    }
  }
  // Runs on success and failure alike, so the connection is not left inside the transaction. An
  // earlier error wins over the result of ending it.
  Status ended = db.exec(s.ok() ? "COMMIT" : "ROLLBACK");
  if (!s.ok()) return s;
  if (!ended.ok()) return ended;
  return out;
}

}  // namespace velmora::store
