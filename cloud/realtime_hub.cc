/*
 * Receives PostgreSQL notifications on a background thread and passes them to the subscribers of
 * the user they name. Start launches ListenLoop, which keeps a connection open and reconnects
 * after errors; ChangeReceiver hands each payload to Publish. Subscribe fills the per-user lists
 * that Publish reads, both under mu_.
 */
#include "cloud/realtime_hub.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <pqxx/connection>
#include <pqxx/notification>

#include "cloud/log.h"

namespace velmora::cloud {

namespace {

// Runs inside await_notification, so Publish and the OnChange calls it makes happen on the
// listener thread.
class ChangeReceiver : public pqxx::notification_receiver {
 public:
  ChangeReceiver(pqxx::connection_base& conn, RealtimeHub& hub)
      : pqxx::notification_receiver(conn, "velmora_changes"), hub_(hub) {}
  void operator()(const std::string& payload, int) override { hub_.Publish(payload); }

 private:
  RealtimeHub& hub_;
};

}  // namespace

bool RealtimeHub::Start(int timeout_ms) {
  thread_ = std::thread([this] { ListenLoop(); });
  std::unique_lock lock(mu_);
  // The predicate is checked before waiting, so a listener that was ready before this point is not
  // missed.
  return listening_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return listening_; });
}

// Can be called again, since a joined thread is no longer joinable. An idle listener notices stop_
// within about 250 ms, the length of one await_notification wait.
void RealtimeHub::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void RealtimeHub::ListenLoop() {
  while (!stop_) {
    try {
      pqxx::connection conn(url_);
      // Declared after conn so that it is destroyed first; the receiver must not outlive its
      // connection.
      ChangeReceiver receiver(conn, *this);
      {
        // Subscribing (LISTEN) happens when the receiver is made.
        std::lock_guard lock(mu_);
        listening_ = true;
      }
      listening_cv_.notify_all();
      while (!stop_) conn.await_notification(0, 250000);
    } catch (const std::exception& e) {
      if (stop_) break;
      Log(std::string("realtime listener lost its database connection, retrying: ") + e.what());
      // Announcements sent meanwhile are lost; clients also sync on a timer.
      for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

void RealtimeHub::Subscribe(const std::string& user_id, std::weak_ptr<Subscriber> subscriber) {
  std::lock_guard lock(mu_);
  auto& list = users_[user_id];
  // Pruning here keeps a user who reconnects often, but gets no announcements, from piling up dead
  // entries.
  std::erase_if(list, [](const auto& w) { return w.expired(); });
  list.push_back(std::move(subscriber));
}

void RealtimeHub::Publish(const std::string& payload) {
  nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
  if (!j.is_object() || !j.value("user_id", nlohmann::json()).is_string()) return;
  std::string user_id = j["user_id"];
  std::string table = j.value("table", "");
  std::string type = j.value("type", "");
  // Strong references keep the subscribers alive until their OnChange has returned.
  std::vector<std::shared_ptr<Subscriber>> targets;
  {
    std::lock_guard lock(mu_);
    auto it = users_.find(user_id);
    if (it == users_.end()) return;
    auto& list = it->second;
    std::erase_if(list, [](const auto& w) { return w.expired(); });
    for (auto& w : list)
      if (auto s = w.lock()) targets.push_back(std::move(s));
    if (list.empty()) users_.erase(it);
  }
  // Called outside the lock: a subscriber's destructor may run here.
  for (auto& s : targets) s->OnChange(table, type);
}

size_t RealtimeHub::SubscriberCount() {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (auto& [user, list] : users_)
    for (auto& w : list) n += !w.expired();
  return n;
}

}  // namespace velmora::cloud
