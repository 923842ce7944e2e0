/*
 * Reads a user's server-sent change stream on a background thread and turns it into callbacks.
 * Received bytes go to a parser made anew for each connection, which cuts them into lines and
 * reports an event at each blank line; "subscribed" and "change" are passed on to the callbacks.
 * When a connection ends, the thread waits and tries again, with the wait and the loop both
 * watching one stop flag.
 */
#include "app/sync/realtime_stream.h"

#include <algorithm>
#include <chrono>

namespace velmora::sync {

namespace {
constexpr int kFirstPauseSeconds = 1;
constexpr int kLongestPauseSeconds = 30;
}  // namespace

void SseParser::feed(std::string_view bytes) {
  buffer_.append(bytes);
  size_t start = 0;
  for (;;) {
    // Only complete lines are handled; a tail without its newline stays in buffer_ for the next
    // call. Feeding "data: a\nda" handles "data: a" and keeps "da".
    size_t nl = buffer_.find('\n', start);
    if (nl == std::string::npos) break;
    std::string_view text(buffer_.data() + start, nl - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line(text);
    start = nl + 1;
  }
  // Erased once, after the loop, because each text view points into buffer_.
  buffer_.erase(0, start);
}

void SseParser::line(std::string_view text) {
  if (text.empty()) {
    if (!event_.empty() || !data_.empty()) onEvent_(event_.empty() ? "message" : event_, data_);
    event_.clear();
    data_.clear();
    return;
  }
  if (text.front() == ':') return;  // a comment (the server's ping)
  size_t colon = text.find(':');
  std::string_view field = text.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  // Only one space is dropped, so "data:  x" yields " x".
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "event") {
    event_ = value;
  } else if (field == "data") {
    if (!data_.empty()) data_ += '\n';
    data_ += value;
  }
}

void RealtimeStream::start(const std::string& userId, Callbacks callbacks) {
  stop();
  stop_ = false;
  thread_ = std::thread([this, userId, callbacks = std::move(callbacks)] { threadMain(userId, callbacks); });
}

void RealtimeStream::stop() {
  {
    // Setting the flag under mu_ keeps pause() from missing the wake-up between testing its
    // predicate and going to sleep.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool RealtimeStream::pause(int seconds) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_.load(); });
  return !stop_;
}

void RealtimeStream::threadMain(std::string userId, Callbacks callbacks) {
  int pauseSeconds = kFirstPauseSeconds;
  while (!stop_) {
    auto token = session_.accessToken();
    if (token.ok()) {
      bool subscribed = false;
      SseParser parser([&](const std::string& event, const std::string&) {
        if (event == "subscribed") {
          subscribed = true;
          if (callbacks.onSubscribed) callbacks.onSubscribed();
        } else if (event == "change") {
          if (callbacks.onChange) callbacks.onChange();
        }
      });
      HttpRequest request;
      request.path = "/realtime/v1/stream?channel=" + urlEncode("sync:" + userId);
      request.bearer = token.value();
      auto ended = session_.http().stream(
          request,
          [&](std::string_view bytes) {
            parser.feed(bytes);
            return !stop_.load();
          },
          [this] { return !stop_.load(); });
      if (stop_) break;
      // The reset comes before the wait, so a dropped subscription is retried after 1 s, while
      // attempts that never subscribe wait 1, 2, 4, 8, 16, 30, 30 seconds.
      if (subscribed) pauseSeconds = kFirstPauseSeconds;
      if (!ended.ok()) {
        log_("[sync] realtime stream: " + ended.message());
      } else if (ended.value() == 401) {
        // The access token expired under the stream: take a fresh one.
        session_.refreshAfterRejection(token.value());
      } else if (ended.value() >= 400) {
        log_("[sync] realtime stream refused with status " + std::to_string(ended.value()));
      }
    }
    if (!pause(pauseSeconds)) break;
    pauseSeconds = std::min(pauseSeconds * 2, kLongestPauseSeconds);
  }
}

}  // namespace velmora::sync
