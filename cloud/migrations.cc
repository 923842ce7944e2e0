/*
 * Creates the bookkeeping table, then walks the compiled-in list of migrations and applies those
 * not yet recorded. Both steps take the same advisory lock, which PostgreSQL releases when the
 * transaction ends.
 */
#include "cloud/migrations.h"

#include <pqxx/transaction>

#include "cloud_schema.h"

namespace velmora::cloud {

namespace {

constexpr long long kMigrationLock = 0x76656c6d6f7261;  // any constant shared by all instances

// Splits the list at commas and drops empty entries: "a,,b" gives "a" and "b".
std::vector<std::string> MigrationNames() {
  std::vector<std::string> names;
  std::string list = VELMORA_CLOUD_MIGRATIONS;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

}  // namespace

std::vector<std::string> ApplyMigrations(pqxx::connection& conn) {
  {
    pqxx::work txn(conn);
    txn.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
    txn.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version text PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    txn.commit();
  }
  std::vector<std::string> applied;
  for (const std::string& name : MigrationNames()) {
    pqxx::work txn(conn);
    txn.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
    // Checked only after the lock is held, so a migration just committed by another instance is
    // seen. Skipping destroys txn uncommitted, which frees the lock.
    if (!txn.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", name).empty()) continue;
    txn.exec(std::string(cloud_schema(name)));
    // Same transaction as the schema change, so neither can persist without the other.
    txn.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", name);
    txn.commit();
    applied.push_back(name);
  }
  return applied;
}

}  // namespace velmora::cloud
