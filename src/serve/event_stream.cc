#include "src/serve/event_stream.h"

#include <httplib.h>

#include <chrono>

namespace velmora::serve {

EventStream::EventStream(core::EventBus& bus, std::shared_ptr<std::atomic<bool>> serverStopping)
    : bus_(bus), serverStopping_(std::move(serverStopping)) {
  sinkId_ = bus_.subscribe([this](const std::string& name, const Json& payload) {
    Json frame = Json::object();
    frame["name"] = name;
    frame["payload"] = payload;
    std::lock_guard lock(mu_);
    if (closed_) return;
    if (frames_.size() >= kMaxQueued) {
      overflowed_ = true;
      return;
    }
    frames_.push_back("data: " + frame.dump() + "\n\n");
    cv_.notify_all();
  });
}

EventStream::~EventStream() { close(); }

void EventStream::close() {
  bus_.unsubscribe(sinkId_);
  std::lock_guard lock(mu_);
  closed_ = true;
  cv_.notify_all();
}

bool EventStream::pump(httplib::DataSink& sink) {
  if (!greeted_) {
    greeted_ = true;
    // Lets the page know the stream is open before any event arrives.
    const std::string hello = ": connected\n\n";
    if (!sink.write(hello.data(), hello.size())) return false;
  }
  std::deque<std::string> out;
  {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(1), [this] { return closed_ || !frames_.empty(); });
    if (closed_ || overflowed_) return false;  // an overflowed tab reconnects and reloads its state
    out.swap(frames_);
  }
  if (serverStopping_->load()) return false;
  if (out.empty()) {
    // A comment line now and then so proxies and the browser keep the stream open.
    if (++idleSeconds_ < 15) return true;
    idleSeconds_ = 0;
    const std::string ping = ": ping\n\n";
    return sink.write(ping.data(), ping.size());
  }
  idleSeconds_ = 0;
  for (const auto& frame : out) {
    if (!sink.write(frame.data(), frame.size())) return false;
  }
  return true;
}

}  // namespace velmora::serve
