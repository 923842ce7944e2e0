// A small HTTP/1.1 server on the IPv4 loopback address, shaped for the MCP
// bridge: one thread calls receive() with a time-out and handles
// the request it gets completely before it asks for the next one. Meanwhile
// other connections wait in the kernel and in this server's buffers and are
// taken in the order their requests began to arrive.
//
// What it does for its caller: keep-alive and pipelining, Content-Length and
// chunked request bodies, the interim "100 Continue" answer sent when the
// caller reads the body of a request that asked for it, TCP_NODELAY on every
// accepted socket, response heads with Content-Type "application/json", Date
// and Content-Length — or chunked transfer coding for bodies of 32,768 bytes
// or more to HTTP/1.1 clients —, no body for HEAD. Malformed heads are answered
// 400 and the connection is closed.
//
// Thread safety: everything but Waker::wake() must be called from the one
// thread that owns the server.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/status.h"
#include "src/mcp_bridge/http_wire.h"

namespace velmora::mcp_bridge {

// Interrupts HttpServer::receive() from another thread (a self-pipe).
class Waker {
 public:
  static Result<std::shared_ptr<Waker>> create();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  // Any thread; never blocks. The next or current receive() returns kNothing.
  void wake();
  int readFd() const { return fds_[0]; }
  void drain();

 private:
  Waker() = default;
  int fds_[2] = {-1, -1};
};

// One request whose head has been received. Valid until its respond().
struct HttpRequest {
  http::RequestHead head;
  uint64_t connectionId = 0;
  bool bodyRead = false;
};

class HttpServer {
 public:
  struct Limits {
    size_t maxConnections = 128;
    size_t maxHeadBytes = 64 * 1024;
    int64_t ioTimeoutMs = 10000;    // a body or a response that stalls this long fails
    int64_t idleTimeoutMs = 60000;  // an idle keep-alive connection is closed after this
    int64_t lingerMs = 2000;        // how long a closed connection's unread input is drained
  };
  static constexpr size_t kChunkedFrom = 32768;

  // Listens on 127.0.0.1:port (port 0: one the system picks). The error is
  // the operating system's text, e.g. "Address already in use".
  static Result<std::unique_ptr<HttpServer>> listen(uint16_t port, std::shared_ptr<Waker> waker, Limits limits);
  static Result<std::unique_ptr<HttpServer>> listen(uint16_t port, std::shared_ptr<Waker> waker) {
    return listen(port, std::move(waker), Limits{});
  }
  ~HttpServer();  // closes every socket; the port is free afterwards
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return port_; }

  enum class Wait { kRequest, kNothing, kFailed };
  // Waits at most timeoutMs for the next request head. kNothing: the time ran
  // out or the waker fired. kFailed: waiting itself failed (poll error).
  Wait receive(int64_t timeoutMs, HttpRequest* out);

  // Reads the request's whole body (sending "100 Continue" first when it was
  // asked for). Nothing when reading fails; the connection is then closed
  // after the response. At most once per request.
  std::optional<std::string> readBody(HttpRequest& req);

  // Sends the final response. False when it could not be written (the
  // connection is then closed). A body the caller did not read is skipped
  // when it is already buffered; otherwise the connection is closed after
  // the response.
  bool respond(HttpRequest& req, int status, std::string_view body);

  size_t connectionCount() const { return conns_.size(); }

 private:
  struct Conn;
  struct Lingering {
    int fd;
    int64_t deadlineMs;
  };

  HttpServer(int listenFd, uint16_t port, std::shared_ptr<Waker> waker, Limits limits);
  Conn* find(uint64_t id);
  Conn* nextReady();
  void acceptAll();
  void readAvailable(Conn& c);
  bool fill(Conn& c);
  bool writeAll(Conn& c, std::string_view data);
  void close(Conn& c, bool linger);
  void expire(int64_t now);
  void rejectHead(Conn& c, int status);

  int listenFd_;
  uint16_t port_;
  std::shared_ptr<Waker> waker_;
  Limits limits_;
  std::vector<std::unique_ptr<Conn>> conns_;
  std::vector<Lingering> lingering_;
  uint64_t nextConnId_ = 1;
  uint64_t arrivalSeq_ = 0;
};

}  // namespace velmora::mcp_bridge
