// The realtime channel "sync:" + user id: a long-lived Server-Sent Events
// request on a thread of its own that reconnects with a growing pause (1 s
// doubling to 30 s, back to 1 s once subscribed) until stopped.
//
// Callbacks run on the stream's thread and must not block; the engine posts
// them to the core loop.
//
// Thread safety: start() and stop() from one thread (the core loop); stop()
// returns once the thread has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/sync/auth_session.h"

namespace velmora::sync {

// Splits an SSE byte stream into events; feed() may be called with any
// slicing of the stream.
class SseParser {
 public:
  using OnEvent = std::function<void(const std::string& event, const std::string& data)>;
  explicit SseParser(OnEvent onEvent) : onEvent_(std::move(onEvent)) {}
  void feed(std::string_view bytes);

 private:
  void line(std::string_view text);
  OnEvent onEvent_;
  std::string buffer_;
  std::string event_;
  std::string data_;
};

class RealtimeStream {
 public:
  struct Callbacks {
    std::function<void()> onSubscribed;
    std::function<void()> onChange;
  };
  using Log = std::function<void(const std::string&)>;

  RealtimeStream(AuthSession& session, Log log) : session_(session), log_(std::move(log)) {}
  ~RealtimeStream() { stop(); }

  // Stops any previous stream first.
  void start(const std::string& userId, Callbacks callbacks);
  void stop();

 private:
  void threadMain(std::string userId, Callbacks callbacks);
  bool pause(int seconds);  // false when stopped meanwhile

  AuthSession& session_;
  Log log_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  std::thread thread_;
};

}  // namespace velmora::sync
