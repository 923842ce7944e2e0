#include "app/db/rows.h"

#include "app/db/json_parse.h"

namespace velmora::store {

namespace {

std::string columnList(const TableSpec& spec) {
  std::string s = spec.key;
  for (const char* c : spec.indexed) {
    s += ", ";
    s += c;
  }
  return s;
}

std::string insertSql(const TableSpec& spec) {
  std::string s = "INSERT OR REPLACE INTO ";
  s += spec.name;
  s += " (" + columnList(spec) + ", json) VALUES (?";
  for (size_t i = 0; i < spec.indexed.size(); ++i) s += ", ?";
  s += ", ?)";
  return s;
}

}  // namespace

const TableSpec& tableSpec(Table table) {
  static const TableSpec kProjects{"projects", "id", {"folderId", "updatedAt", "createdAt"}};
  static const TableSpec kTasks{
      "tasks", "id", {"projectId", "status", "priority", "dueDate", "createdAt", "completedAt"}};
  static const TableSpec kFolders{"folders", "id", {"createdAt", "parentId"}};
  static const TableSpec kMeta{"meta", "key", {}};
  static const TableSpec kImages{"images", "hash", {"createdAt"}};
  switch (table) {
    case Table::kProjects: return kProjects;
    case Table::kTasks: return kTasks;
    case Table::kFolders: return kFolders;
    case Table::kMeta: return kMeta;
    case Table::kImages: return kImages;
  }
  return kProjects;
}

Status putRow(Database& db, Table table, const Json& row) {
  const TableSpec& spec = tableSpec(table);
  if (!row.is_object()) return Status::Error(std::string("a ") + spec.name + " row must be an object");
  auto key = row.find(spec.key);
  if (key == row.end() || !key->is_string()) {
    return Status::Error(std::string("a ") + spec.name + " row has no text " + spec.key);
  }
  auto stmt = db.cached(insertSql(spec));
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  int i = 1;
  st.bind(i++, std::string_view(key->get_ref<const std::string&>()));
  for (const char* column : spec.indexed) {
    auto it = row.find(column);
    if (it == row.end()) {
      st.bindNull(i++);
    } else {
      st.bindScalar(i++, *it);
    }
  }
  // Text that is not valid UTF-8 is stored with replacement characters
  // rather than failing the write.
  st.bind(i, std::string_view(row.dump(-1, ' ', false, Json::error_handler_t::replace)));
  return st.run();
}

Result<std::optional<Json>> getRow(Database& db, Table table, std::string_view key) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(std::string("SELECT json FROM ") + spec.name + " WHERE " + spec.key + " = ?");
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  st.bind(1, key);
  auto row = st.step();
  if (!row.ok()) return row.status();
  if (!row.value()) {
    st.reset();
    return std::optional<Json>();
  }
  auto parsed = parseJson(st.columnText(0));
  st.reset();
  if (!parsed) {
    return Status::Error(std::string("the ") + spec.name + " row " + std::string(key) + " holds malformed JSON");
  }
  return parsed;
}

Status deleteRow(Database& db, Table table, std::string_view key) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(std::string("DELETE FROM ") + spec.name + " WHERE " + spec.key + " = ?");
  if (!stmt.ok()) return stmt.status();
  stmt.value()->bind(1, key);
  return stmt.value()->run();
}

Status clearTable(Database& db, Table table) {
  return db.exec((std::string("DELETE FROM ") + tableSpec(table).name).c_str());
}

namespace {

Status visit(Statement& st, const RowVisitor& fn) {
  for (;;) {
    auto row = st.step();
    if (!row.ok()) return row.status();
    if (!row.value()) break;
    Status s = fn(st.columnText(0), st.columnText(1));
    if (!s.ok()) {
      st.reset();
      return s;
    }
  }
  st.reset();
  return Status::Ok();
}

}  // namespace

Status forEachRow(Database& db, Table table, const RowVisitor& fn) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.prepare(std::string("SELECT ") + spec.key + ", json FROM " + spec.name + " ORDER BY " + spec.key);
  if (!stmt.ok()) return stmt.status();
  return visit(stmt.value(), fn);
}

Status forEachRowWhere(Database& db, Table table, const char* column, std::string_view value,
                       const RowVisitor& fn) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(std::string("SELECT ") + spec.key + ", json FROM " + spec.name + " WHERE " + column +
                        " = ? ORDER BY " + spec.key);
  if (!stmt.ok()) return stmt.status();
  stmt.value()->bind(1, value);
  return visit(*stmt.value(), fn);
}

Result<std::vector<std::string>> keysWhere(Database& db, Table table, const char* column, std::string_view value) {
  std::vector<std::string> keys;
  Status s = forEachRowWhere(db, table, column, value, [&](std::string_view key, std::string_view) {
    keys.emplace_back(key);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  return keys;
}

Status putMeta(Database& db, std::string_view key, const Json& value) {
  Json row = Json::object();
  row["key"] = std::string(key);
  row["value"] = value;
  return putRow(db, Table::kMeta, row);
}

Result<std::optional<Json>> getMetaValue(Database& db, std::string_view key) {
  auto row = getRow(db, Table::kMeta, key);
  if (!row.ok()) return row.status();
  if (!row.value()) return std::optional<Json>();
  const Json& r = *row.value();
  auto it = r.find("value");
  return std::optional<Json>(it == r.end() ? Json() : *it);
}

}  // namespace velmora::store
