#include "cloud/rows.h"

#include <nlohmann/json.hpp>
#include <pqxx/nontransaction>
#include <pqxx/transaction>

#include "cloud/json_body.h"

namespace velmora::cloud {

namespace {

std::string CountJson(int64_t n) { return "{\"count\":" + std::to_string(n) + "}"; }

std::string UpsertSql(const TableSpec& t) {
  std::string record_type, names, update;
  for (const ColumnSpec& c : t.columns) {
    if (!record_type.empty()) record_type += ", ";
    record_type += c.name + " " + c.type;
    names += ", " + c.name;
    if (c.name != t.row_key) update += std::string(update.empty() ? "" : ", ") + c.name + " = EXCLUDED." + c.name;
  }
  std::string conflict = t.key_is_global ? t.row_key : "user_id, " + t.row_key;
  // A sent user_id is not among the record's columns, so it is never read.
  // The last row of a repeated key wins, as if the rows were sent one by one.
  return "WITH input AS ("
         " SELECT r.*, e.ord FROM json_array_elements($1::json) WITH ORDINALITY AS e(v, ord)"
         " CROSS JOIN LATERAL json_to_record(e.v) AS r(" + record_type + ")),"
         " latest AS (SELECT DISTINCT ON (" + t.row_key + ") * FROM input ORDER BY " + t.row_key + ", ord DESC),"
         " written AS (INSERT INTO " + t.name + " AS t (user_id" + names + ")"
         " SELECT $2::uuid" + names + " FROM latest"
         " ON CONFLICT (" + conflict + ") DO UPDATE SET " + update +
         " WHERE t.user_id = EXCLUDED.user_id RETURNING 1)"
         " SELECT (SELECT count(*) FROM latest), (SELECT count(*) FROM written)";
}

}  // namespace

ApiResponse Rows::Select(const TableSpec& table, const std::string& user_id, const std::string& updated_after) {
  std::string sql = "SELECT coalesce(json_agg(t ORDER BY t.updated_at, t." + table.row_key +
                    "), '[]')::text FROM " + table.name + " t WHERE t.user_id = $1";
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  pqxx::result r;
  if (updated_after.empty()) {
    r = txn.exec_params(sql, user_id);
  } else {
    std::optional<int64_t> after = ParseInteger(updated_after);
    if (!after) throw BadRequest("updated_after must be a whole number of milliseconds");
    r = txn.exec_params(sql + " AND t.updated_at > $2", user_id, *after);
  }
  return JsonResponse(200, r[0][0].as<std::string>());
}

ApiResponse Rows::Upsert(const TableSpec& table, const std::string& user_id, const std::string& body) {
  nlohmann::json rows = ParseJsonBody(body);
  if (!rows.is_array()) throw BadRequest("Request body must be a JSON array of rows");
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
  pqxx::result r = txn.exec_params(UpsertSql(table), body, user_id);
  int64_t distinct = r[0][0].as<int64_t>();
  int64_t written = r[0][1].as<int64_t>();
  if (written != distinct) throw Forbidden("A row with that key belongs to another user");
  txn.commit();
  return JsonResponse(200, CountJson(written));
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
  std::string deleted_text = deleted_at ? std::to_string(*deleted_at) : std::string();

  auto conn = pool_.Acquire();
  pqxx::work txn(*conn);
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
  pqxx::result r =
      txn.exec_params("DELETE FROM push_subscriptions WHERE user_id = $1 AND endpoint = $2", user_id, endpoint);
  return JsonResponse(200, CountJson(r.affected_rows()));
}

}  // namespace velmora::cloud
