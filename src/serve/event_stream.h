// One browser tab's Server-Sent Events stream: events from the bus are queued
// here and written out by the HTTP connection's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "app/core/event_bus.h"

namespace httplib {
struct DataSink;
}

namespace velmora::serve {

class EventStream {
 public:
  EventStream(core::EventBus& bus, std::shared_ptr<std::atomic<bool>> serverStopping);
  ~EventStream();

  // Called repeatedly by the connection's thread: waits briefly for events and
  // writes them. Returns false when the stream should end.
  bool pump(httplib::DataSink& sink);
  void close();

 private:
  static constexpr size_t kMaxQueued = 10000;  // a stalled tab must not hold memory forever

  core::EventBus& bus_;
  core::EventBus::SinkId sinkId_;
  std::shared_ptr<std::atomic<bool>> serverStopping_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> frames_;  // GUARDED_BY(mu_)
  bool closed_ = false;             // GUARDED_BY(mu_)
  bool overflowed_ = false;         // GUARDED_BY(mu_)
  bool greeted_ = false;            // connection thread only
  int idleSeconds_ = 0;             // connection thread only
};

}  // namespace velmora::serve
