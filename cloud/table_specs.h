// The row tables the app reads and writes, with their keys. Every SQL
// identifier the row interface uses comes from here, never from a request.
// The five synced tables are derived from the app's own description of them
// (app/sync/sync_tables.h); push subscriptions are the server's own.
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
  // The key within one user's rows: `id`, `hash`, `key` or `endpoint`. Rows
  // are keyed by (user_id, row_key), so two users may hold the same key.
  std::string row_key;
  // Rows are marked deleted (updated_at, deleted_at) rather than removed.
  bool markable = true;
};

// nullptr for a name that is not a row table.
const TableSpec* FindTable(const std::string& name);

}  // namespace velmora::cloud
