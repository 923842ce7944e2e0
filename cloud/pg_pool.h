// A fixed-size pool of PostgreSQL connections shared by the request workers.
// Thread-safe. Connections are opened on first use and replaced when broken.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pqxx/connection>

namespace velmora::cloud {

class PgPool {
 public:
  class Lease {
   public:
    Lease(PgPool* pool, std::unique_ptr<pqxx::connection> conn) : pool_(pool), conn_(std::move(conn)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (pool_ && conn_) pool_->Release(std::move(conn_));
    }
    pqxx::connection& operator*() { return *conn_; }
    pqxx::connection* operator->() { return conn_.get(); }

   private:
    PgPool* pool_;
    std::unique_ptr<pqxx::connection> conn_;
  };

  PgPool(std::string url, int size);

  // Blocks until a connection is free; opens one when a slot has none.
  // Throws pqxx::broken_connection when the database cannot be reached.
  Lease Acquire();

 private:
  void Release(std::unique_ptr<pqxx::connection> conn);

  const std::string url_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;  // GUARDED_BY(mu_)
  int unopened_;                                         // GUARDED_BY(mu_): slots without a connection
};

}  // namespace velmora::cloud
