// Rows of the local database as JSON objects.
//
// Every table keeps each record as its JSON object (column `json`), so that
// unknown members and the difference between an absent and a null member
// survive, beside copies of its key and indexed members in columns of the
// same names. putRow() derives those columns from the object, so they never
// disagree with it.
//
// Project rows keep their two large members, `content` and `canvas`, in
// columns of their own after every other column (schema version 6): SQLite
// reads a row's overflow pages only as far as the columns asked for, so the
// metadata of 10,000 projects reads without touching their documents. The
// `json` column then holds null at each such member's place, so that the
// row composes back with its members in their original order; a member the
// record lacks has no placeholder and a NULL column. getRow(), forEachRow()
// and forEachRowWhere() hand out the composed row; readProjectMeta() and
// readProjectDocuments() read the two halves apart.
//
// Thread: the writer thread (the Database's owner).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"

namespace velmora::store {

enum class Table { kProjects, kTasks, kFolders, kMeta, kImages };

struct TableSpec {
  const char* name;
  const char* key;                    // the key member and column
  std::vector<const char*> indexed;   // members copied into indexed columns
  bool splitsDocuments = false;       // projects: content and canvas in their own columns
};

// The members a project row keeps in columns of their own, in column order.
inline constexpr const char* kDocumentMembers[] = {"content", "canvas"};

// A project row as its columns hold it.
struct SplitRow {
  std::string json;  // the row with null in place of each member below
  std::optional<std::string> content, canvas;  // the members' JSON text; nullopt when absent
};
SplitRow splitProjectRow(const Json& row);
// The row's JSON text with the members put back in their places.
std::string composeProjectRow(std::string_view json, std::optional<std::string_view> content,
                              std::optional<std::string_view> canvas);

const TableSpec& tableSpec(Table table);

// Puts the whole row, replacing any row with the same key. Fails when the
// object has no text key.
Status putRow(Database& db, Table table, const Json& row);
// The row with this key, or nullopt. A row whose JSON does not parse fails.
Result<std::optional<Json>> getRow(Database& db, Table table, std::string_view key);
Status deleteRow(Database& db, Table table, std::string_view key);
Status clearTable(Database& db, Table table);

// Calls fn(key, json text) for every row in ascending key order.
using RowVisitor = std::function<Status(std::string_view key, std::string_view json)>;
Status forEachRow(Database& db, Table table, const RowVisitor& fn);
// Calls fn(key, json text) for each row whose indexed member equals value.
Status forEachRowWhere(Database& db, Table table, const char* column, std::string_view value,
                       const RowVisitor& fn);
// The keys of the rows whose indexed member equals value, ascending.
Result<std::vector<std::string>> keysWhere(Database& db, Table table, const char* column, std::string_view value);

// Every project row without its documents (the placeholders stay null),
// in ascending id order: fn(id, json text).
Status forEachProjectMeta(Database& db, const RowVisitor& fn);
// The `content` and `canvas` columns of one project row, as JSON text
// (nullopt for a NULL column); nullopt when there is no such row.
struct DocumentColumns {
  std::optional<std::string> content, canvas;
};
Result<std::optional<DocumentColumns>> readDocumentColumns(Database& db, std::string_view id);

// Meta rows are {key, value} objects.
Status putMeta(Database& db, std::string_view key, const Json& value);
Result<std::optional<Json>> getMetaValue(Database& db, std::string_view key);

}  // namespace velmora::store
