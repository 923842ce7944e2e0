// The row interface over the synced tables and push subscriptions. Every
// statement is bound to the caller's user id in SQL: reads filter on it,
// writes set it, and an upsert never takes over another user's key.
// Thread-safe; each call uses its own pooled connection and transaction.
#pragma once

#include <string>

#include "cloud/api_types.h"
#include "cloud/pg_pool.h"
#include "cloud/table_specs.h"

namespace velmora::cloud {

class Rows {
 public:
  explicit Rows(PgPool& pool) : pool_(pool) {}

  // Rows with updated_at > `updated_after` (every row when empty), ordered by
  // updated_at, then key; a JSON array of whole rows.
  ApiResponse Select(const TableSpec& table, const std::string& user_id, const std::string& updated_after);
  // body: JSON array of rows. One transaction; 403 and nothing written when a
  // key belongs to another user. {"count": n}.
  ApiResponse Upsert(const TableSpec& table, const std::string& user_id, const std::string& body);
  // body: {"ids": [...], "updated_at": ms, "deleted_at": ms|null}. {"count": n}.
  ApiResponse Mark(const TableSpec& table, const std::string& user_id, const std::string& body);
  // body: {"endpoint"}. {"count": n}.
  ApiResponse DeletePushSubscription(const std::string& user_id, const std::string& body);

 private:
  PgPool& pool_;
};

}  // namespace velmora::cloud
