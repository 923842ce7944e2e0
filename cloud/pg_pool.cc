#include "cloud/pg_pool.h"

namespace velmora::cloud {

PgPool::PgPool(std::string url, int size) : url_(std::move(url)), unopened_(size) {}

PgPool::Lease PgPool::Acquire() {
  std::unique_lock lock(mu_);
  freed_.wait(lock, [&] { return !idle_.empty() || unopened_ > 0; });
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(this, std::move(conn));
  }
  --unopened_;
  lock.unlock();
  try {
    return Lease(this, std::make_unique<pqxx::connection>(url_));
  } catch (...) {
    lock.lock();
    ++unopened_;
    freed_.notify_one();
    throw;
  }
}

void PgPool::Release(std::unique_ptr<pqxx::connection> conn) {
  std::lock_guard lock(mu_);
  // A connection that broke mid-request gives its slot back; the next
  // Acquire opens a fresh one.
  if (conn->is_open()) {
    idle_.push_back(std::move(conn));
  } else {
    ++unopened_;
  }
  freed_.notify_one();
}

}  // namespace velmora::cloud
