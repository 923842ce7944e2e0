/*
 * Serves HTTP requests one at a time from a single thread, with non-blocking sockets and poll().
 * receive() drops expired connections, hands out the earliest complete head it has buffered, and
 * otherwise polls the waker, the listening socket and the open and lingering connections. The
 * caller may then take the body with readBody() and must finish with respond(), which finds the
 * connection again by id and leaves its buffer at the start of the next request. Bytes past the
 * current request stay in that buffer, which is how pipelined requests survive from one call to
 * the next.
 */
#include "src/mcp_bridge/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace velmora::mcp_bridge {

namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void setCloseOnExec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

std::string errnoText(int err) { return std::strerror(err); }

// Leading empty lines before a request line are ignored (RFC 9112, 2.2).
void stripLeadingNewlines(std::string& in) {
  size_t n = 0;
  while (n < in.size() && (in[n] == '\r' || in[n] == '\n')) ++n;
  if (n) in.erase(0, n);
}

}  // namespace

// One accepted socket with its unread input. Destroying a Conn does not close fd; close() and the
// server's destructor do that, so a Conn must not be dropped from conns_ in any other way.
struct HttpServer::Conn {
  int fd = -1;
  uint64_t id = 0;
  std::string in;            // received, not yet consumed
  int64_t lastActivityMs = 0;
  uint64_t arrivalSeq = 0;   // when the request now in `in` began to arrive; 0: none
  bool peerClosed = false;   // the client sent no more bytes (EOF)
  bool broken = false;       // close after the current response
};

// ---- Waker ----

Result<std::shared_ptr<Waker>> Waker::create() {
  std::shared_ptr<Waker> w(new Waker());
  if (::pipe(w->fds_) != 0) return Result<std::shared_ptr<Waker>>::Error(errnoText(errno));
  for (int fd : w->fds_) {
    // Both ends are non-blocking: wake() must not hang on a full pipe, and drain() needs its read
    // to fail once the pipe is empty.
    setNonBlocking(fd);
    setCloseOnExec(fd);
  }
  return w;
}

Waker::~Waker() {
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void Waker::wake() {
  char b = 1;
  // A full pipe already holds a wake-up; nothing more is needed.
  [[maybe_unused]] ssize_t n = ::write(fds_[1], &b, 1);
}

// Empties the pipe, so several wake() calls made before this point end in a single kNothing.
void Waker::drain() {
  char buf[64];
  while (::read(fds_[0], buf, sizeof buf) > 0) {
  }
}

// ---- HttpServer ----

Result<std::unique_ptr<HttpServer>> HttpServer::listen(uint16_t port, std::shared_ptr<Waker> waker, Limits limits) {
  using R = Result<std::unique_ptr<HttpServer>>;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return R::Error(errnoText(errno));
  setCloseOnExec(fd);
  int one = 1;
  // As most servers do: a port whose old connections linger in TIME_WAIT can
  // be listened on again at once. Two listeners on one port stay impossible.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // acceptAll() accepts until the call fails, so a blocking listening socket would hang the server
  // there.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0 ||
      !setNonBlocking(fd)) {
    // Saved first, because close() may overwrite errno.
    int err = errno;
    ::close(fd);
    return R::Error(errnoText(err));
  }
  // With port 0 the system picked the number; reading the address back gives port() the real one.
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return std::unique_ptr<HttpServer>(new HttpServer(fd, ntohs(addr.sin_port), std::move(waker), limits));
}

HttpServer::HttpServer(int listenFd, uint16_t port, std::shared_ptr<Waker> waker, Limits limits)
    : listenFd_(listenFd), port_(port), waker_(std::move(waker)), limits_(limits) {}

HttpServer::~HttpServer() {
  for (auto& c : conns_) ::close(c->fd);
  for (auto& l : lingering_) ::close(l.fd);
  ::close(listenFd_);
}

// Ids count up and are not reused, so a request whose connection has gone gets null here rather
// than some newer connection on the same descriptor.
HttpServer::Conn* HttpServer::find(uint64_t id) {
  for (auto& c : conns_) {
    if (c->id == id) return c.get();
  }
  return nullptr;
}

// Picks the lowest arrivalSeq among connections with a complete head. If one began at 4 but is
// still partial and another began at 5 and is complete, the second is taken; the first does not
// hold it up.
HttpServer::Conn* HttpServer::nextReady() {
  Conn* best = nullptr;
  for (auto& c : conns_) {
    if (c->in.empty() || !http::findHeadEnd(c->in)) continue;
    if (!best || c->arrivalSeq < best->arrivalSeq) best = c.get();
  }
  return best;
}

HttpServer::Wait HttpServer::receive(int64_t timeoutMs, HttpRequest* out) {
  const int64_t deadline = nowMs() + std::max<int64_t>(timeoutMs, 0);
  while (true) {
    expire(nowMs());
    if (Conn* c = nextReady()) {
      size_t end = *http::findHeadEnd(c->in);
      std::optional<http::RequestHead> head = http::parseRequestHead(std::string_view(c->in).substr(0, end));
      if (!head) {
        rejectHead(*c, 400);
        continue;
      }
      // From here the buffer starts with the body, or with the next pipelined head if there is no
      // body.
      c->in.erase(0, end);
      out->head = std::move(*head);
      out->connectionId = c->id;
      out->bodyRead = false;
      return Wait::kRequest;
    }

    // Slot 0 is the waker, slot 1 the listener, then conns_ in order, then lingering_. With 3
    // connections and 2 lingering sockets that makes 7 entries, the connections at 2 to 4 and the
    // lingering ones at 5 and 6.
    std::vector<pollfd> fds;
    fds.push_back({waker_->readFd(), POLLIN, 0});
    // At the limit the listening socket is polled for no events, so new clients wait in the
    // kernel's backlog and do not wake poll() over and over.
    bool acceptNow = conns_.size() < limits_.maxConnections;
    fds.push_back({listenFd_, static_cast<short>(acceptNow ? POLLIN : 0), 0});
    for (auto& c : conns_) fds.push_back({c->fd, POLLIN, 0});
    for (auto& l : lingering_) fds.push_back({l.fd, POLLIN, 0});

    int64_t remaining = std::max<int64_t>(deadline - nowMs(), 0);
    // Wake at least once a second to expire idle connections.
    int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(remaining, 1000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::kFailed;
    }
    bool woken = false;
    if (n > 0) {
      if (fds[0].revents) {
        waker_->drain();
        woken = true;
      }
      if (fds[1].revents & POLLIN) acceptAll();
      // The connection list may have grown in acceptAll(); only the polled ones
      // (the first conns in the list) have results.
      std::vector<uint64_t> readable;
      size_t polledConns = fds.size() - 2 - lingering_.size();
      for (size_t i = 0; i < polledConns && i < conns_.size(); ++i) {
        // Ids are collected first, since readAvailable() may close a connection and so shift the
        // positions in conns_.
        if (fds[2 + i].revents) readable.push_back(conns_[i]->id);
      }
      std::vector<int> lingerReadable;
      for (size_t i = 2 + polledConns; i < fds.size(); ++i) {
        if (fds[i].revents) lingerReadable.push_back(fds[i].fd);
      }
      for (uint64_t id : readable) {
        if (Conn* c = find(id)) readAvailable(*c);
      }
      for (int fd : lingerReadable) {
        char buf[4096];
        ssize_t r;
        while ((r = ::recv(fd, buf, sizeof buf, 0)) > 0) {
        }
        // End of input or a real error ends the linger early; EAGAIN means the client may still
        // send, so the socket stays until its deadline.
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          ::close(fd);
          lingering_.erase(std::remove_if(lingering_.begin(), lingering_.end(),
                                          [fd](const Lingering& l) { return l.fd == fd; }),
                           lingering_.end());
        }
      }
    }
    if (woken) return Wait::kNothing;
    // When a head is complete at the deadline, one more pass returns it instead of reporting a
    // time-out.
    if (nowMs() >= deadline && !nextReady()) return Wait::kNothing;
  }
}

void HttpServer::acceptAll() {
  while (conns_.size() < limits_.maxConnections) {
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN, or out of descriptors: try again on the next poll
    }
    setNonBlocking(fd);
    setCloseOnExec(fd);
    int one = 1;
    // Small answers must not wait for the client's delayed ACK (Nagle).
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef SO_NOSIGPIPE
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    c->id = nextConnId_++;
    c->lastActivityMs = nowMs();
    conns_.push_back(std::move(c));
  }
}

// Reads until the head is complete, the socket is empty, or the connection is closed. c may be
// destroyed on return, so callers must not touch it afterwards.
void HttpServer::readAvailable(Conn& c) {
  char buf[16384];
  while (true) {
    ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
    if (r > 0) {
      bool wasEmpty = c.in.empty();
      c.in.append(buf, static_cast<size_t>(r));
      c.lastActivityMs = nowMs();
      // Only the first bytes of a request stamp the order; a head that comes in three pieces keeps
      // the number of its first.
      if (wasEmpty) {
        stripLeadingNewlines(c.in);
        if (!c.in.empty()) c.arrivalSeq = ++arrivalSeq_;
      }
      // Stop at a complete head: its body is read only when the caller asks.
      if (http::findHeadEnd(c.in)) return;
      if (c.in.size() > limits_.maxHeadBytes) {
        rejectHead(c, 431);
        return;
      }
      continue;
    }
    if (r == 0) {
      c.peerClosed = true;
      // A complete request sent before the client closed its side is still served.
      if (c.in.empty() || !http::findHeadEnd(c.in)) close(c, false);
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) close(c, false);
    return;
  }
}

// Waits for more body bytes. True means the buffer is worth another look, not that bytes have
// arrived; callers check their own condition again and loop.
bool HttpServer::fill(Conn& c) {
  if (c.peerClosed) return false;
  pollfd p{c.fd, POLLIN, 0};
  while (true) {
    int n = ::poll(&p, 1, static_cast<int>(limits_.ioTimeoutMs));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    break;
  }
  char buf[65536];
  while (true) {
    ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
    if (r > 0) {
      c.in.append(buf, static_cast<size_t>(r));
      c.lastActivityMs = nowMs();
      return true;
    }
    if (r == 0) {
      c.peerClosed = true;
      return false;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;  // spurious wake-up: poll again next call
  }
}

// Sends all of data or reports failure. A partial send moves off forward, and a full socket buffer
// is waited out for up to ioTimeoutMs per stall; on failure part of data may already be out.
bool HttpServer::writeAll(Conn& c, std::string_view data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t w = ::send(c.fd, data.data() + off, data.size() - off, kSendFlags);
    if (w > 0) {
      off += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{c.fd, POLLOUT, 0};
      int n = ::poll(&p, 1, static_cast<int>(limits_.ioTimeoutMs));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
      continue;
    }
    return false;
  }
  c.lastActivityMs = nowMs();
  return true;
}

std::optional<std::string> HttpServer::readBody(HttpRequest& req) {
  Conn* c = find(req.connectionId);
  if (!c || req.bodyRead) return std::nullopt;
  req.bodyRead = true;
  const http::RequestHead& head = req.head;
  if (head.expectContinue && !writeAll(*c, "HTTP/1.1 100 Continue\r\n\r\n")) {
    c->broken = true;
    return std::nullopt;
  }
  switch (head.bodyKind) {
    case http::BodyKind::kNone:
      return std::string();
    case http::BodyKind::kLength: {
      if (head.contentLength > c->in.max_size()) {
        c->broken = true;
        return std::nullopt;
      }
      auto need = static_cast<size_t>(head.contentLength);
      // With a length of 10 and 14 bytes buffered the loop is skipped, the body is the first 10,
      // and the other 4 begin the next request.
      while (c->in.size() < need) {
        if (!fill(*c)) {
          c->broken = true;
          return std::nullopt;
        }
      }
      std::string body = c->in.substr(0, need);
      c->in.erase(0, need);
      return body;
    }
    case http::BodyKind::kChunked: {
      std::string body;
      size_t consumed = 0;
      while (true) {
        // decodeChunked() keeps no state: each round clears body and decodes the buffer again from
        // its start, so nothing is erased until the whole body is in.
        http::ChunkedStatus s = http::decodeChunked(c->in, &body, &consumed);
        if (s == http::ChunkedStatus::kComplete) {
          c->in.erase(0, consumed);
          return body;
        }
        if (s == http::ChunkedStatus::kMalformed || !fill(*c)) {
          c->broken = true;
          return std::nullopt;
        }
      }
    }
  }
  return std::nullopt;
}

bool HttpServer::respond(HttpRequest& req, int status, std::string_view body) {
  Conn* c = find(req.connectionId);
  if (!c) return false;
  const http::RequestHead& head = req.head;
  // broken is set when a body could not be read; the buffer then no longer starts at a known
  // point, so the connection cannot carry another request.
  bool closeAfter = !head.keepAlive || c->broken;
  if (!req.bodyRead && head.bodyKind != http::BodyKind::kNone) {
    // Skip a body nobody read when it is already here; otherwise the
    // connection cannot be reused (and a client waiting for "100 Continue"
    // learns from "Connection: close" not to send it).
    if (head.bodyKind == http::BodyKind::kLength && c->in.size() >= head.contentLength) {
      c->in.erase(0, static_cast<size_t>(head.contentLength));
    } else {
      std::string ignored;
      size_t consumed = 0;
      if (head.bodyKind == http::BodyKind::kChunked &&
          http::decodeChunked(c->in, &ignored, &consumed) == http::ChunkedStatus::kComplete) {
        c->in.erase(0, consumed);
      } else {
        closeAfter = true;
      }
    }
    req.bodyRead = true;
  }

  // A body of 32,767 bytes goes out with a Content-Length, one of 32,768 as a single chunk whose
  // size line is 8000 in hex. HTTP/1.0 clients get a length whatever the size.
  const bool chunked = head.versionMinor >= 1 && body.size() >= kChunkedFrom;
  std::string out;
  out.reserve(body.size() + 256);
  out += "HTTP/1.1 ";
  out += std::to_string(status);
  out += ' ';
  out += http::reasonPhrase(status);
  out += "\r\nContent-Type: application/json\r\nDate: ";
  out += http::httpDate();
  if (chunked) {
    out += "\r\nTransfer-Encoding: chunked";
  } else {
    out += "\r\nContent-Length: ";
    out += std::to_string(body.size());
  }
  if (closeAfter) {
    out += "\r\nConnection: close";
  } else if (head.versionMinor == 0) {
    out += "\r\nConnection: keep-alive";
  }
  out += "\r\n\r\n";
  if (head.method != "HEAD") {
    if (chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", body.size());
      out += size;
      out += body;
      out += "\r\n0\r\n\r\n";
    } else {
      out += body;
    }
  }
  bool written = writeAll(*c, out);
  if (!written || closeAfter) {
    close(*c, written);
  } else {
    stripLeadingNewlines(c->in);
    // A pipelined request gets a fresh number and so goes behind requests already waiting on other
    // connections, which keeps one busy client from starving them.
    c->arrivalSeq = c->in.empty() ? 0 : ++arrivalSeq_;
  }
  return written;
}

// Answers without an HttpRequest, since there is no parsed head to go by, and then closes. c is
// destroyed on return.
void HttpServer::rejectHead(Conn& c, int status) {
  std::string body = R"({"error":"bad request","ok":false})";
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + http::reasonPhrase(status) +
                    "\r\nContent-Type: application/json\r\nDate: " + http::httpDate() +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  bool written = writeAll(c, out);
  close(c, written);
}

void HttpServer::close(Conn& c, bool linger) {
  int fd = c.fd;
  conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [&](const auto& p) { return p.get() == &c; }),
               conns_.end());
  if (linger) {
    // Closing a socket with unread input resets it, and the client may lose
    // the response it has not read yet; drain the input for a while instead.
    ::shutdown(fd, SHUT_WR);
    lingering_.push_back({fd, nowMs() + limits_.lingerMs});
  } else {
    ::close(fd);
  }
}

// Closes connections that have been quiet too long. By the default limits an empty buffer is
// allowed 60 s and a partial head 10 s; a complete head is not timed out, because it is waiting
// for this server and not for the client.
void HttpServer::expire(int64_t now) {
  std::vector<uint64_t> stale;
  for (auto& c : conns_) {
    bool idle = c->in.empty() && now - c->lastActivityMs > limits_.idleTimeoutMs;
    bool stalledHead = !c->in.empty() && !http::findHeadEnd(c->in) && now - c->lastActivityMs > limits_.ioTimeoutMs;
    // After end of input a partial head can never be completed.
    bool done = c->peerClosed && (c->in.empty() || !http::findHeadEnd(c->in));
    if (idle || stalledHead || done) stale.push_back(c->id);
  }
  for (uint64_t id : stale) {
    if (Conn* c = find(id)) close(*c, false);
  }
  for (auto it = lingering_.begin(); it != lingering_.end();) {
    if (now >= it->deadlineMs) {
      ::close(it->fd);
      it = lingering_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace velmora::mcp_bridge
