/*
 * Stores, reads and deletes a user's objects as rows of storage_objects, found by bucket, user id
 * and name. Every public method runs CheckPath first, so a bad path throws an ApiError before a
 * pooled connection is taken. Each then issues a single statement in a nontransaction, which
 * PostgreSQL commits by itself. No state is shared between calls except the pool.
 */
#include "cloud/bucket.h"

#include <nlohmann/json.hpp>
#include <pqxx/binarystring>
#include <pqxx/nontransaction>

namespace velmora::cloud {

namespace {

// The order decides which error the caller sees: 404 for the bucket, then 403 for the owner, then
// 400 for the name. Once it returns, owner equals user_id, which is why the queries bind only
// user_id.
void CheckPath(const std::string& user_id, const std::string& bucket, const std::string& owner,
               const std::string& name) {
  if (bucket != "images") throw NotFound("Bucket not found");
  if (owner != user_id) throw Forbidden("Objects can only be stored under your own user id");
  if (name.empty() || name.size() > 512) throw BadRequest("The object name must be 1 to 512 bytes long");
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and count as control characters. A
  // '/' can still occur here because path parts are split before they are decoded.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/') throw BadRequest("The object name contains a character it cannot hold");
}

}  // namespace

ApiResponse Bucket::Put(const std::string& user_id, const std::string& bucket, const std::string& owner,
                        const std::string& name, const std::string& content_type, const std::string& bytes) {
  CheckPath(user_id, bucket, owner, name);
  if (bytes.size() > kMaxObjectBytes) throw ApiError(413, "payload_too_large", "Objects are limited to 20 MB");
  std::string type = content_type.empty() ? "application/octet-stream" : content_type;
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  // Uploading an existing name replaces its type, data and time. ON CONFLICT needs a unique
  // constraint on exactly these three columns.
  txn.exec_params(
      "INSERT INTO storage_objects (bucket, user_id, name, content_type, data, updated_at)"
      " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (bucket, user_id, name) DO UPDATE SET"
      " content_type = EXCLUDED.content_type, data = EXCLUDED.data, updated_at = EXCLUDED.updated_at",
      bucket, user_id, name, type, pqxx::binarystring(bytes), NowMs());
  nlohmann::json out;
  out["Key"] = bucket + "/" + owner + "/" + name;
  return JsonResponse(200, out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ApiResponse Bucket::Get(const std::string& user_id, const std::string& bucket, const std::string& owner,
                        const std::string& name) {
  CheckPath(user_id, bucket, owner, name);
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  pqxx::result r = txn.exec_params(
      "SELECT content_type, data FROM storage_objects WHERE bucket = $1 AND user_id = $2 AND name = $3", bucket,
      user_id, name);
  if (r.empty()) throw NotFound("Object not found");
  ApiResponse out;
  out.status = 200;
  out.content_type = r[0][0].as<std::string>();
  out.body = pqxx::binarystring(r[0][1]).str();
  return out;
}

ApiResponse Bucket::Remove(const std::string& user_id, const std::string& bucket, const std::string& owner,
                           const std::string& name) {
  CheckPath(user_id, bucket, owner, name);
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  // The number of deleted rows is not checked, so removing an absent object also answers 204 and a
  // repeated call does no harm.
  txn.exec_params("DELETE FROM storage_objects WHERE bucket = $1 AND user_id = $2 AND name = $3", bucket, user_id,
                  name);
  // A 204 carries no body; with an empty type, the session sends no Content-Type header.
  ApiResponse out = JsonResponse(204, "");
  out.content_type.clear();
  return out;
}

}  // namespace velmora::cloud
