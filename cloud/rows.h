// The row interface over the synced tables and push subscriptions. Every
// statement is bound to the caller's user id in SQL: reads filter on it,
// writes set it, and rows are keyed by (user_id, key), so an upsert only ever
// reaches the caller's own rows.
// Thread-safe; each call uses its own pooled connection and transaction.
#pragma once

#include <optional>
#include <string>

#include "cloud/api_types.h"
#include "cloud/pg_pool.h"
#include "cloud/table_specs.h"

namespace velmora::cloud {

class Rows {
 public:
  explicit Rows(PgPool& pool) : pool_(pool) {}

  // The query of a select, as sent (empty: not given).
  struct SelectPage {
    std::string updated_after;
    std::optional<std::string> after_key;
    std::string limit;
  };
  // Rows after (updated_after, after_key) — or with updated_at >
  // updated_after when there is no after_key, every row when neither —
  // ordered by updated_at, then key, at most `limit` of them; a JSON array of
  // whole rows.
  ApiResponse Select(const TableSpec& table, const std::string& user_id, const SelectPage& page);
  // body: JSON array of rows. One statement in one transaction. {"count": n}.
  ApiResponse Upsert(const TableSpec& table, const std::string& user_id, const std::string& body);
  // body: {"ids": [...], "updated_at": ms, "deleted_at": ms|null}. {"count": n}.
  ApiResponse Mark(const TableSpec& table, const std::string& user_id, const std::string& body);
  // body: {"endpoint"}. {"count": n}.
  ApiResponse DeletePushSubscription(const std::string& user_id, const std::string& body);

 private:
  PgPool& pool_;
};

}  // namespace velmora::cloud
