// The row tables the app reads and writes, with their keys. Every SQL
// identifier the row interface uses comes from here, never from a request.
#pragma once

#include <string>
#include <vector>

namespace velmora::cloud {

struct ColumnSpec {
  std::string name;
  std::string type;  // PostgreSQL type, as in the schema
};

struct TableSpec {
  std::string name;
  // Columns besides user_id, in table order; the first is the row key.
  std::vector<ColumnSpec> columns;
  // The key within one user's rows: `id`, `hash`, `key` or `endpoint`.
  std::string row_key;
  // True when the key is unique across all users (a row can belong to someone
  // else); false when user_id is part of the conflict key.
  bool key_is_global = true;
  // Rows are marked deleted (updated_at, deleted_at) rather than removed.
  bool markable = true;
};

// nullptr for a name that is not a row table.
const TableSpec* FindTable(const std::string& name);

}  // namespace velmora::cloud
