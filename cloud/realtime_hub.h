// Realtime change announcements. One listener connection per instance runs
// LISTEN on "velmora_changes" (sent by the row tables' triggers, whichever
// instance wrote) and hands each announcement to the streams of that user
// open on this instance.
//
// Thread safety: Subscribe and Publish may be called from any thread;
// Subscriber::OnChange is called on the listener thread and must not block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::cloud {

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  virtual void OnChange(const std::string& table, const std::string& type) = 0;
};

class RealtimeHub {
 public:
  explicit RealtimeHub(std::string database_url) : url_(std::move(database_url)) {}
  ~RealtimeHub() { Stop(); }

  // Starts the listener thread and waits until it listens (false when it
  // could not within `timeout_ms`; it keeps retrying in the background).
  bool Start(int timeout_ms);
  void Stop();

  // The hub keeps only a weak reference: a stream ends by dropping its owner.
  void Subscribe(const std::string& user_id, std::weak_ptr<Subscriber> subscriber);
  // Delivers one announcement; `payload` is {"user_id","table","type"}.
  void Publish(const std::string& payload);
  size_t SubscriberCount();

 private:
  void ListenLoop();

  const std::string url_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable listening_cv_;
  bool listening_ = false;                                               // GUARDED_BY(mu_)
  std::map<std::string, std::vector<std::weak_ptr<Subscriber>>> users_;  // GUARDED_BY(mu_)
};

}  // namespace velmora::cloud
