/*
 * A small HTTP/1.1 client over plain loopback sockets, which lets tests send malformed bytes as
 * easily as proper requests. SendHttp builds a request, passes it to SendRaw, which opens a new
 * connection for each call, and parses what comes back. EventStream keeps its connection open
 * instead: a reader thread splits the incoming bytes into events and queues them, and the waiting
 * methods take them from there. The thread and the waiting methods share their state under mu_ and
 * signal through changed_.
 */
#include "tests/cloud/http_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace velmora::cloud::testing {

namespace {

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int Connect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  // Sends small writes at once instead of holding them back to be merged with later ones.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection closed
    // by the server into an error return; otherwise SIGPIPE would end the test process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer closes or nothing arrives for `timeout`.
std::string ReadAll(int fd, std::chrono::milliseconds timeout) {
  std::string out;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The timeout starts afresh with each piece received, so it limits silence and not the total
    // time.
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string BuildRequest(const std::string& method, const std::string& target, const Headers& headers,
                         const std::string& body) {
  // Asking the server to close lets ReadAll end at the close rather than after its whole timeout.
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) req += name + ": " + value + "\r\n";
  // POST and PUT state a length even when the body is empty, so the server sees "Content-Length:
  // 0" and not a missing header.
  if (!body.empty() || method == "POST" || method == "PUT") req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return req + "\r\n" + body;
}

// Parses the status line and headers; returns the offset of the body or npos.
size_t ParseHead(const std::string& raw, int& status, std::map<std::string, std::string>& headers) {
  // For "HTTP/1.1 200 OK\r\nContent-Type: a\r\n\r\nhi" the blank line is found at 32, status
  // becomes 200, "content-type" maps to "a" and the result is 36, where "hi" starts. An incomplete
  // head leaves status and headers untouched.
  size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos || raw.compare(0, 5, "HTTP/") != 0) return std::string::npos;
  status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  size_t line = raw.find("\r\n") + 2;
  while (line < end) {
    size_t next = raw.find("\r\n", line);
    std::string h = raw.substr(line, next - line);
    size_t colon = h.find(':');
    if (colon != std::string::npos) {
      size_t v = h.find_first_not_of(' ', colon + 1);
      // Names are lowered because HTTP ignores their case. If a header is repeated, the last value
      // wins.
      headers[Lower(h.substr(0, colon))] = v == std::string::npos ? "" : h.substr(v);
    }
    line = next + 2;
  }
  return end + 4;
}

}  // namespace

// The last argument turns exceptions off: invalid JSON gives a discarded value, for which
// is_object() and is_array() are false.
nlohmann::json HttpResponse::Json() const { return nlohmann::json::parse(body, nullptr, false); }

std::string HttpResponse::ErrorCode() const {
  nlohmann::json j = Json();
  return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
}

std::string SendRaw(uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout) {
  int fd = Connect(port);
  if (fd < 0) return {};
  // The result is ignored on purpose of reading on: a server may refuse a large request before
  // taking all of it, and its answer is still wanted.
  SendAll(fd, bytes);
  std::string out = ReadAll(fd, timeout);
  close(fd);
  return out;
}

HttpResponse SendHttp(uint16_t port, const std::string& method, const std::string& target, const Headers& headers,
                      const std::string& body) {
  HttpResponse out;
  std::string raw = SendRaw(port, BuildRequest(method, target, headers, body), std::chrono::seconds(30));
  size_t start = ParseHead(raw, out.status, out.headers);
  // Gives back a fresh response when no complete head arrived, which covers a failed connection as
  // well.
  if (start == std::string::npos) return HttpResponse{};
  out.body = raw.substr(start);
  // Cuts off anything after the declared length; taking the smaller size keeps a short body short
  // instead of padding it with zero bytes.
  if (auto it = out.headers.find("content-length"); it != out.headers.end())
    out.body.resize(std::min(out.body.size(), static_cast<size_t>(std::stoull(it->second))));
  return out;
}

EventStream::EventStream(uint16_t port, const Headers& headers, const std::string& target) {
  fd_ = Connect(port);
  if (fd_ < 0) {
    // Marked as closed so that the waiting methods return at once instead of sitting out their
    // timeouts.
    closed_ = true;
    return;
  }
  Headers all = headers;
  all.emplace_back("Accept", "text/event-stream");
  SendAll(fd_, BuildRequest("GET", target, all, ""));
  // Started last, since the thread uses fd_ from its first step.
  reader_ = std::thread([this] { ReadLoop(); });
}

EventStream::~EventStream() {
  // shutdown wakes the reader from recv. The descriptor is closed only after the join, so its
  // number cannot be reused while the thread still reads from it.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) close(fd_);
}

void EventStream::ReadLoop() {
  char buf[4096];
  for (;;) {
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    // Taken after recv, so the waiting methods are not locked out while the stream is quiet.
    std::lock_guard lock(mu_);
    if (n <= 0) {
      closed_ = true;
      changed_.notify_all();
      return;
    }
    buffer_.append(buf, static_cast<size_t>(n));
    // Status 0 means the head is not complete yet; parsing is tried again from the start with each
    // new piece.
    if (status_ == 0) {
      std::map<std::string, std::string> headers;
      size_t start = ParseHead(buffer_, status_, headers);
      if (start == std::string::npos) continue;
      body_start_ = start;
    }
    for (;;) {
      // A blank line ends an event. A partial one stays in buffer_ until the rest arrives, and
      // body_start_ moves past those already handled.
      size_t end = buffer_.find("\n\n", body_start_);
      if (end == std::string::npos) break;
      std::string block = buffer_.substr(body_start_, end - body_start_);
      body_start_ = end + 2;
      SseEvent e;
      size_t pos = 0;
      // The block "event: change\ndata: {}" gives the event "change" with data "{}". With several
      // data lines only the last is kept, and a line starting with a colon names the event
      // "comment", so tests can wait for those too.
      while (pos <= block.size()) {
        size_t nl = block.find('\n', pos);
        if (nl == std::string::npos) nl = block.size();
        std::string line = block.substr(pos, nl - pos);
        if (line.rfind("event: ", 0) == 0) e.event = line.substr(7);
        if (line.rfind("data: ", 0) == 0) e.data = line.substr(6);
        if (line.rfind(":", 0) == 0) e.event = "comment";
        pos = nl + 1;
      }
      events_.push_back(std::move(e));
    }
    changed_.notify_all();
  }
}

// Returns 0 if no status arrived in time.
int EventStream::WaitForStatus(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, timeout, [&] { return status_ != 0 || closed_; });
  if (status_ == 0 && closed_) {
    std::map<std::string, std::string> headers;
    ParseHead(buffer_, status_, headers);
  }
  return status_;
}

// Takes events in order and throws away those with another name, so a test must wait for events in
// the order it expects them.
std::optional<SseEvent> EventStream::WaitFor(const std::string& name, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  // One fixed deadline for the whole call, so unrelated events do not extend the wait.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (!events_.empty()) {
      SseEvent e = std::move(events_.front());
      events_.pop_front();
      if (e.event == name) return e;
    }
    // Events may have arrived just as the time ran out or the stream closed; they are still
    // searched before giving up.
    if (closed_ || changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (events_.empty()) return std::nullopt;
    }
  }
}

bool EventStream::WaitForClose(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return closed_; });
}

// Returns all bytes received so far, status line and headers included, as parsing never removes
// anything from buffer_.
std::string EventStream::RawBody() {
  std::lock_guard lock(mu_);
  return buffer_;
}

}  // namespace velmora::cloud::testing
