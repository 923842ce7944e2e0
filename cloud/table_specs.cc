/*
 * Builds the list of row tables once, from the app's sync description plus one table of the
 * server's own, and finds entries by exact, case-sensitive name.
 */
#include "cloud/table_specs.h"

#include "app/sync/sync_tables.h"

namespace velmora::cloud {

namespace {

TableSpec FromSyncTable(const sync::SyncTable& t) {
  TableSpec spec{std::string(t.name), {}, std::string(t.key)};
  for (const sync::SyncColumn& c : t.columns) {
    // The upsert writes user_id itself, so listing it here would name that column twice in the
    // INSERT.
    if (c.column == "user_id") continue;
    spec.columns.push_back({std::string(c.column), std::string(sync::sqlType(c.type))});
  }
  return spec;
}

const std::vector<TableSpec>& Tables() {
  // Built on the first call and never changed, so the pointers FindTable returns stay valid.
  static const std::vector<TableSpec> tables = [] {
    std::vector<TableSpec> all;
    for (const sync::SyncTable& t : sync::kSyncTables) all.push_back(FromSyncTable(t));
    all.push_back({"push_subscriptions",
                   {{"endpoint", "text"},
                    {"p256dh", "text"},
                    {"auth", "text"},
                    {"created_at", "bigint"},
                    {"updated_at", "bigint"}},
                   "endpoint",
                   false});
    return all;
  }();
  return tables;
}

}  // namespace

const TableSpec* FindTable(const std::string& name) {
  for (const TableSpec& t : Tables())
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace velmora::cloud
