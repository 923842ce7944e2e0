// A raw HTTP/1.1 client over a loopback socket, for tests that must control
// every byte sent (header case, Expect, pipelining, bad bytes) and see every
// byte received (interim responses, chunked coding, connection closes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

// Headers keep their order of arrival and their spelling, and repeated names stay as separate
// entries.
struct RawResponse {
  int status = 0;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool chunked = false;

  // Compares names without regard to case and returns the first match, so a later header of the
  // same name is found only in headers.
  std::optional<std::string> header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
      if (n.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < n.size(); ++i) {
        // The casts are needed because std::tolower is undefined for negative values, which a
        // plain char above 127 can have.
        if (std::tolower(static_cast<unsigned char>(n[i])) != std::tolower(static_cast<unsigned char>(name[i]))) {
          same = false;
        }
      }
      if (same) return v;
    }
    return std::nullopt;
  }
};

// True when something listens on 127.0.0.1:port.
inline bool portAccepts(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The probe is a real connection that is closed again without sending a request, so a running
  // bridge sees it come and go.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// A port that nothing listens on right now (the system's pick, released).
inline uint16_t freePort() {
  // sin_port stays 0, which lets bind() choose a port; getsockname() then reads back which one it
  // was.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Holds one connection for its whole life. Bytes received beyond the current response stay in
// buf_, so pipelined responses come out one by one with repeated read() calls. Failures and
// time-outs are thrown as std::runtime_error.
class RawHttpClient {
 public:
  explicit RawHttpClient(uint16_t port, int timeoutMs = 20000) : timeoutMs_(timeoutMs) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      throw std::runtime_error("connect failed");
    }
    int one = 1;
    // Without this, a small second send, such as a body after its headers, could be held back
    // until the first is acknowledged.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawHttpClient() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  RawHttpClient(const RawHttpClient&) = delete;
  RawHttpClient& operator=(const RawHttpClient&) = delete;

  void send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error return instead of a SIGPIPE that would end the test
      // program.
      ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      off += static_cast<size_t>(n);
    }
  }

  // True when bytes (or EOF) arrive within ms.
  bool readable(int ms) {
    // Bytes left over from an earlier read count as well, since poll() cannot see them.
    if (!buf_.empty()) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  // True when the server closed the connection (EOF) within ms.
  bool closedByPeer(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // Waiting in steps of 50 ms keeps the deadline above in view even when nothing arrives.
      if (::poll(&p, 1, 50) <= 0) continue;
      char c[4096];
      ssize_t n = ::recv(fd_, c, sizeof c, 0);
      // A reset connection, which returns -1, counts as closed just like a regular end, which
      // returns 0.
      if (n <= 0) return true;
      // Data that arrives before the close is kept for a later read().
      buf_.append(c, static_cast<size_t>(n));
    }
    return false;
  }

  // Reads one response (an interim 100 included). `head` for a HEAD request.
  RawResponse read(bool head = false) {
    RawResponse r;
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) more();
    std::string headText = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    size_t lineEnd = headText.find("\r\n");
    r.statusLine = headText.substr(0, lineEnd);
    // "HTTP/1.1 " is 9 characters long, so the three digits of the status start at offset 9:
    // "HTTP/1.1 404 Not Found" gives 404.
    r.status = std::stoi(r.statusLine.substr(9, 3));
    // Without header lines there is no line end to find, and pos starts at the end so that the
    // loop is skipped.
    size_t pos = lineEnd == std::string::npos ? headText.size() : lineEnd + 2;
    while (pos < headText.size()) {
      size_t e = headText.find("\r\n", pos);
      // The last header line has no line end of its own, since it was cut off together with the
      // blank line.
      if (e == std::string::npos) e = headText.size();
      std::string line = headText.substr(pos, e - pos);
      size_t colon = line.find(':');
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers.emplace_back(line.substr(0, colon), value);
      pos = e + 2;
    }
    // Neither kind has a body. Going by the Content-Length of a HEAD response would mean waiting
    // for bytes that never come.
    if (head || r.status == 100) return r;
    auto te = r.header("Transfer-Encoding");
    if (te && *te == "chunked") {
      r.chunked = true;
      while (true) {
        size_t nl;
        while ((nl = buf_.find("\r\n")) == std::string::npos) more();
        // The size is hexadecimal, so 9c40 means 40000 bytes. std::stoul stops at the first
        // character that is not a digit, which skips a chunk extension.
        size_t size = std::stoul(buf_.substr(0, nl), nullptr, 16);
        buf_.erase(0, nl + 2);
        while (buf_.size() < size + 2) more();
        r.body += buf_.substr(0, size);
        // The two extra bytes are the line end after the chunk data. The final chunk of size 0 has
        // one too, and it must be removed before the loop ends or the next response would start
        // with it.
        buf_.erase(0, size + 2);
        if (size == 0) break;
      }
    } else {
      // A response with no length is taken to have an empty body.
      size_t len = std::stoul(r.header("Content-Length").value_or("0"));
      while (buf_.size() < len) more();
      r.body = buf_.substr(0, len);
      buf_.erase(0, len);
    }
    return r;
  }

  // Sends a request and reads its final response.
  RawResponse request(const std::string& bytes, bool head = false) {
    send(bytes);
    return read(head);
  }

 private:
  void more() {
    pollfd p{fd_, POLLIN, 0};
    // The limit applies to each wait for more bytes, not to the response as a whole.
    if (::poll(&p, 1, timeoutMs_) <= 0) throw std::runtime_error("no response in time");
    char c[65536];
    ssize_t n = ::recv(fd_, c, sizeof c, 0);
    // read() asks for more only while a response is incomplete, so even an orderly close is an
    // error here.
    if (n <= 0) throw std::runtime_error("connection closed");
    buf_.append(c, static_cast<size_t>(n));
  }

  int fd_;
  int timeoutMs_;
  std::string buf_;
};

}  // namespace velmora::testing
