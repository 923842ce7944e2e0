/*
 * Turns row requests into PostgreSQL statements and answers with JSON, either the rows as the
 * database aggregated them or a count of the rows touched. A call checks its input first and
 * throws BadRequest or NotFound, and only then takes a pooled connection, so a request refused
 * there never holds one. Table and column names come from the TableSpec and are pasted into the
 * SQL. Client values travel as bound parameters, except the page limit, which is pasted only after
 * it has been parsed and range-checked.
 */
#include "cloud/rows.h"

#include <nlohmann/json.hpp>
#include <pqxx/nontransaction>
#include <pqxx/transaction>

#include "cloud/json_body.h"

namespace velmora::cloud {

namespace {

std::string CountJson(int64_t n) { return "{\"count\":" + std::to_string(n) + "}"; }

// Builds three lists in one pass over the columns. For push_subscriptions they start "endpoint
// text, p256dh text", ", endpoint, p256dh" and "p256dh = EXCLUDED.p256dh". The names keep their
// leading comma because they follow user_id in the INSERT and $2::uuid in the SELECT.
std::string UpsertSql(const TableSpec& t) {
  std::string record_type, names, update;
  for (const ColumnSpec& c : t.columns) {
    if (!record_type.empty()) record_type += ", ";
    record_type += c.name + " " + c.type;
    names += ", " + c.name;
    // The row key stays out of the update list, as a conflicting row already has that key.
    if (c.name != t.row_key) update += std::string(update.empty() ? "" : ", ") + c.name + " = EXCLUDED." + c.name;
  }
  // A sent user_id is not among the record's columns, so it is never read:
  // every row is the caller's, keyed within the caller's rows.
  // The last row of a repeated key wins, as if the rows were sent one by one.
  return "WITH input AS ("
         " SELECT * FROM ROWS FROM (json_to_recordset($1::json) AS (" + record_type + ")) WITH ORDINALITY AS r),"
         " latest AS (SELECT DISTINCT ON (" + t.row_key + ") * FROM input ORDER BY " + t.row_key + ", ordinality DESC)"
         " INSERT INTO " + t.name + " AS t (user_id" + names + ")"
         " SELECT $2::uuid" + names + " FROM latest"
         " ON CONFLICT (user_id, " + t.row_key + ") DO UPDATE SET " + update;
}

// Bounds only a limit that was sent; a select without one gets no LIMIT clause.
constexpr int64_t kMaxPage = 10000;

}  // namespace

ApiResponse Rows::Select(const TableSpec& table, const std::string& user_id, const SelectPage& page) {
  std::optional<int64_t> after;
  if (!page.updated_after.empty()) {
    after = ParseInteger(page.updated_after);
    if (!after) throw BadRequest("updated_after must be a whole number of milliseconds");
  }
  std::optional<int64_t> limit;
  if (!page.limit.empty()) {
    limit = ParseInteger(page.limit);
    if (!limit || *limit < 1 || *limit > kMaxPage)
      throw BadRequest("limit must be a whole number from 1 to " + std::to_string(kMaxPage));
  }
  // The key only breaks ties between rows with the same updated_at, so it means nothing without
  // that time.
  if (page.after_key && !after) throw BadRequest("after_key needs updated_after");

  // Rows come in (updated_at, key) order, which is unique within a user's
  // rows, so a page ends at a row and the next page starts right after it.
  const std::string& key = table.row_key;
  std::string where = "t.user_id = $1";
  // A row comparison: after (100, "b") come (100, "c") and (101, "a"), but not (100, "b") again.
  // With the time alone, rows at exactly 100 are all left out.
  if (after && page.after_key) where += " AND (t.updated_at, t." + key + ") > ($2, $3)";
  else if (after) where += " AND t.updated_at > $2";
  // The inner query cuts the page and the outer one aggregates it. A LIMIT beside json_agg would
  // apply to the single aggregated row instead. json_agg repeats the ordering because a subquery's
  // order is no guarantee, and coalesce turns the NULL of an empty page into [].
  std::string sql = "SELECT coalesce(json_agg(t ORDER BY t.updated_at, t." + key + "), '[]')::text FROM (SELECT * FROM " +
                    table.name + " t WHERE " + where + " ORDER BY t.updated_at, t." + key +
                    (limit ? " LIMIT " + std::to_string(*limit) : std::string()) + ") t";
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  pqxx::result r;
  // The branches mirror those that built the WHERE clause, so the number of arguments matches its
  // placeholders.
  if (after && page.after_key) r = txn.exec_params(sql, user_id, *after, *page.after_key);
  else if (after) r = txn.exec_params(sql, user_id, *after);
  else r = txn.exec_params(sql, user_id);
  return JsonResponse(200, r[0][0].as<std::string>());
}

ApiResponse Rows::Upsert(const TableSpec& table, const std::string& user_id, const std::string& body) {
  nlohmann::json rows = ParseJsonBody(body);
  if (!rows.is_array()) throw BadRequest("Request body must be a JSON array of rows");
  // One bad row refuses the whole batch before anything is written.
  for (const auto& row : rows) {
    if (!row.is_object()) throw BadRequest("Every row must be a JSON object");
    auto key = row.find(table.row_key);
    if (key == row.end() || !key->is_string() || key->get_ref<const std::string&>().empty())
      throw BadRequest("Every row needs \"" + table.row_key + "\" as a non-empty string");
    auto updated = row.find("updated_at");
    if (updated == row.end() || !updated->is_number_integer())
      throw BadRequest("Every row needs \"updated_at\" as a whole number of milliseconds");
  }
  if (rows.empty()) return JsonResponse(200, CountJson(0));

  auto conn = pool_.Acquire();
  pqxx::work txn(*conn);
  // The database gets the body as it was sent and parses it itself; the parsed copy above serves
  // only the checks.
  pqxx::result r = txn.exec_params(UpsertSql(table), body, user_id);
  txn.commit();
  // Repeated keys are merged before the insert, so rows with keys a, b, a give a count of 2.
  return JsonResponse(200, CountJson(r.affected_rows()));
}

ApiResponse Rows::Mark(const TableSpec& table, const std::string& user_id, const std::string& body) {
  if (!table.markable) throw NotFound(table.name + " rows are removed with POST /rest/v1/" + table.name + "/delete");
  nlohmann::json j = ParseJsonObject(body);
  auto ids = j.find("ids");
  if (ids == j.end() || !ids->is_array()) throw BadRequest("\"ids\" must be an array of keys");
  for (const auto& id : *ids)
    if (!id.is_string()) throw BadRequest("\"ids\" must be an array of keys");
  int64_t updated_at = RequireInteger(j, "updated_at");
  std::optional<int64_t> deleted_at = OptionalInteger(j, "deleted_at");
  // Kept in a local because exec_params below is given a pointer into it.
  std::string deleted_text = deleted_at ? std::to_string(*deleted_at) : std::string();

  auto conn = pool_.Acquire();
  pqxx::work txn(*conn);
  // The ids go in as one JSON array parameter, so the statement is the same for any number of
  // them, and an empty array matches no row. A null pointer binds SQL NULL, so a missing
  // deleted_at clears the deletion mark.
  pqxx::result r = txn.exec_params("UPDATE " + table.name + " SET updated_at = $3, deleted_at = $4::bigint" +
                                       " WHERE user_id = $1 AND " + table.row_key +
                                       " IN (SELECT json_array_elements_text($2::json))",
                                   user_id, ids->dump(), updated_at, deleted_at ? deleted_text.c_str() : nullptr);
  txn.commit();
  return JsonResponse(200, CountJson(r.affected_rows()));
}

ApiResponse Rows::DeletePushSubscription(const std::string& user_id, const std::string& body) {
  nlohmann::json j = ParseJsonObject(body);
  std::string endpoint = RequireString(j, "endpoint");
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  // An endpoint the caller does not hold deletes nothing and still gets 200, with a count of 0.
  pqxx::result r =
      txn.exec_params("DELETE FROM push_subscriptions WHERE user_id = $1 AND endpoint = $2", user_id, endpoint);
  return JsonResponse(200, CountJson(r.affected_rows()));
}

}  // namespace velmora::cloud
