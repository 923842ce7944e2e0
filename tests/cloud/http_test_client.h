// A deliberately plain HTTP/1.1 client over POSIX sockets for the cloud
// tests: one connection per request, so no state leaks between cases.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::cloud::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  int status = 0;  // 0 when nothing came back
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  nlohmann::json Json() const;
  std::string ErrorCode() const;  // the "error" member, or empty
};

HttpResponse SendHttp(uint16_t port, const std::string& method, const std::string& target, const Headers& headers,
                      const std::string& body);
// Sends `bytes` as they are and returns everything read until the server
// closes or `timeout` passes.
std::string SendRaw(uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout);

struct SseEvent {
  std::string event;
  std::string data;
};

// A Server-Sent Events subscription read on its own thread.
class EventStream {
 public:
  EventStream(uint16_t port, const Headers& headers, const std::string& target);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // The answer's status once its header arrived (waits up to `timeout`).
  int WaitForStatus(std::chrono::milliseconds timeout);
  // The next event called `name`, skipping others; nullopt on timeout.
  std::optional<SseEvent> WaitFor(const std::string& name, std::chrono::milliseconds timeout);
  // Whether the server ended the stream within `timeout`.
  bool WaitForClose(std::chrono::milliseconds timeout);
  std::string RawBody();

 private:
  void ReadLoop();

  int fd_ = -1;
  std::thread reader_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::string buffer_;            // GUARDED_BY(mu_)
  int status_ = 0;                // GUARDED_BY(mu_)
  bool closed_ = false;           // GUARDED_BY(mu_)
  size_t body_start_ = 0;         // GUARDED_BY(mu_)
  std::deque<SseEvent> events_;   // GUARDED_BY(mu_)
};

}  // namespace velmora::cloud::testing
