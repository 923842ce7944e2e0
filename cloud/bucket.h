// The object bucket "images": bytes at <user id>/<hash>, kept in PostgreSQL.
// Only the caller's own user id is accepted as the first path part.
// Thread-safe.
#pragma once

#include <string>

#include "cloud/api_types.h"
#include "cloud/pg_pool.h"

namespace velmora::cloud {

inline constexpr size_t kMaxObjectBytes = 20 * 1024 * 1024;

class Bucket {
 public:
  explicit Bucket(PgPool& pool) : pool_(pool) {}

  // `owner` and `name` are the decoded path parts after the bucket name.
  ApiResponse Put(const std::string& user_id, const std::string& bucket, const std::string& owner,
                  const std::string& name, const std::string& content_type, const std::string& bytes);
  ApiResponse Get(const std::string& user_id, const std::string& bucket, const std::string& owner,
                  const std::string& name);
  ApiResponse Remove(const std::string& user_id, const std::string& bucket, const std::string& owner,
                     const std::string& name);

 private:
  PgPool& pool_;
};

}  // namespace velmora::cloud
