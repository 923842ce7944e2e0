// Rows of the local database as JSON objects.
//
// Every table keeps each record as its JSON object (column `json`), so that
// unknown members and the difference between an absent and a null member
// survive, beside copies of its key and indexed members in columns of the
// same names. putRow() derives those columns from the object, so they never
// disagree with it.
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
};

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

// Meta rows are {key, value} objects.
Status putMeta(Database& db, std::string_view key, const Json& value);
Result<std::optional<Json>> getMetaValue(Database& db, std::string_view key);

}  // namespace velmora::store
