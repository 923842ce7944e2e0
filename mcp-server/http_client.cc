/*
 * Sends one request at a time over a loopback TCP socket and parses the answer by hand. A request
 * reuses the open connection or makes a new one, then exchange writes the bytes and collects the
 * answer through buf_, which receiveMore fills and the parser consumes from the front. The socket
 * is non-blocking, and poll supplies the waiting, so each step can be held to a deadline. After a
 * failed exchange the connection is dropped, because an unread part of its answer could otherwise
 * be taken for the next one.
 */
#include "mcp-server/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace velmora::mcp_adapter {

namespace {

#ifdef MSG_NOSIGNAL
// Writing to a connection the peer has closed would otherwise raise SIGPIPE, which ends the
// process by default. Where this flag does not exist, connect sets SO_NOSIGPIPE if the platform
// has it.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

int64_t nowMs() {
  // The steady clock keeps deadlines right when the wall clock is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int remainingMs(int64_t deadline) {
  int64_t left = deadline - nowMs();
  // Never negative, because poll takes a negative timeout as waiting without end.
  return left < 0 ? 0 : static_cast<int>(left);
}

bool iequals(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // The casts matter: tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string trim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

struct ResponseHead {
  int status = 0;
  // Unset and zero differ: zero is an empty body, while unset, without chunked coding, means
  // reading until the peer closes.
  std::optional<uint64_t> contentLength;
  bool chunked = false;
  bool close = false;
};

std::optional<ResponseHead> parseHead(const std::string& head) {
  ResponseHead out;
  size_t lineEnd = head.find('\n');
  std::string statusLine = trim(head.substr(0, lineEnd));
  // Twelve characters is the length of "HTTP/1.1 200", the shortest status line accepted.
  if (statusLine.size() < 12 || statusLine.compare(0, 5, "HTTP/") != 0) return std::nullopt;
  size_t sp = statusLine.find(' ');
  if (sp == std::string::npos || sp + 4 > statusLine.size()) return std::nullopt;
  for (size_t i = sp + 1; i < sp + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(statusLine[i]))) return std::nullopt;
  }
  out.status = std::stoi(statusLine.substr(sp + 1, 3));
  // HTTP/1.0 closes by default; a Connection header further down can still change this.
  out.close = statusLine.compare(0, 8, "HTTP/1.0") == 0;
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 1;
  while (pos < head.size()) {
    size_t e = head.find('\n', pos);
    std::string line = head.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    // The caller cuts the head before its blank line, so the last header has no line end.
    pos = e == std::string::npos ? head.size() : e + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value = trim(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) {
      try {
        // A value that does not start with a number, or is too large, throws and the whole head is
        // refused.
        out.contentLength = std::stoull(value);
      } catch (...) {
        return std::nullopt;
      }
    } else if (iequals(name, "Transfer-Encoding")) {
      // Only the last coding counts, so "gzip, chunked" is taken as chunked.
      out.chunked = value.size() >= 7 && iequals(value.substr(value.size() - 7), "chunked");
    } else if (iequals(name, "Connection")) {
      if (iequals(value, "close")) out.close = true;
      if (iequals(value, "keep-alive")) out.close = false;
    }
  }
  return out;
}

}  // namespace

HttpClient::~HttpClient() { disconnect(); }

void HttpClient::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Bytes left from the old connection must not be read as the start of an answer on the next one.
  buf_.clear();
  peerClosed_ = false;
}

Status HttpClient::connect() {
  disconnect();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return Status::Error(std::string("cannot create a socket: ") + std::strerror(errno));
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so that the connect below returns at once and poll can limit the wait.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef SO_NOSIGPIPE
  setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int err = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int n = ::poll(&p, 1, connectTimeoutMs_);
      if (n <= 0) {
        ::close(fd);
        return Status::Error("cannot connect: timed out");
      }
      // The socket also becomes writable when connecting fails, so the real outcome has to be read
      // from SO_ERROR.
      socklen_t len = sizeof err;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    }
  }
  if (err != 0) {
    ::close(fd);
    return Status::Error(std::string("cannot connect: ") + std::strerror(err));
  }
  // Stored only on success, so fd_ stays -1 after a failed connect.
  fd_ = fd;
  return Status::Ok();
}

bool HttpClient::sendAll(const std::string& data, int64_t deadlineMs, std::string* error) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd_, data.data() + off, data.size() - off, kSendFlags);
    if (n > 0) {
      // The kernel may take only part of the data; the next round sends the rest.
      off += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, remainingMs(deadlineMs)) <= 0) {
        *error = "timed out while sending";
        timedOut_ = true;
        return false;
      }
      continue;
    }
    *error = std::string("cannot send: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Returns true only after adding at least one byte to buf_, so the callers' loops make progress
// with each success. On false, peerClosed_ and timedOut_ tell an orderly close and a timeout from
// a socket error.
bool HttpClient::receiveMore(int64_t deadlineMs, std::string* error) {
  if (peerClosed_) {
    *error = "the connection was closed";
    return false;
  }
  while (true) {
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, remainingMs(deadlineMs));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = "no answer in time";
      timedOut_ = true;
      return false;
    }
    char chunk[65536];
    ssize_t r = ::recv(fd_, chunk, sizeof chunk, 0);
    if (r > 0) {
      buf_.append(chunk, static_cast<size_t>(r));
      return true;
    }
    if (r == 0) {
      peerClosed_ = true;
      *error = "the connection was closed";
      return false;
    }
    // Goes back to poll with whatever time is left, so repeated wakeups do not extend the
    // deadline.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    *error = std::string("cannot receive: ") + std::strerror(errno);
    return false;
  }
}

Result<HttpResponse> HttpClient::exchange(const std::string& wire, bool* answerBegan) {
  using R = Result<HttpResponse>;
  // One deadline covers sending, interim answers and the whole body; it does not start afresh with
  // each read.
  const int64_t deadline = nowMs() + responseTimeoutMs_;
  std::string error;
  *answerBegan = false;
  timedOut_ = false;
  if (!sendAll(wire, deadline, &error)) return R::Error(error);
  while (true) {
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
      if (!receiveMore(deadline, &error)) return R::Error(error);
      *answerBegan = true;
    }
    *answerBegan = true;
    std::optional<ResponseHead> head = parseHead(buf_.substr(0, end));
    // Drops the head and the four bytes of its blank line, leaving buf_ at the start of the body.
    buf_.erase(0, end + 4);
    if (!head) return R::Error("the answer is not HTTP");
    // An interim answer has no body, so the next head follows directly in the stream.
    if (head->status >= 100 && head->status < 200) continue;  // interim
    HttpResponse out;
    out.status = head->status;
    // Checked before the length, so chunked coding wins when an answer carries both.
    if (head->chunked) {
      while (true) {
        size_t nl;
        while ((nl = buf_.find("\r\n")) == std::string::npos) {
          if (!receiveMore(deadline, &error)) return R::Error(error);
        }
        uint64_t size = 0;
        try {
          // Chunk sizes are hexadecimal, and stoull stops at the first other character, so an
          // extension after the size is ignored: "1a;x" gives 26.
          size = std::stoull(buf_.substr(0, nl), nullptr, 16);
        } catch (...) {
          return R::Error("bad chunked coding in the answer");
        }
        buf_.erase(0, nl + 2);
        if (size == 0) {
          // Trailers, up to an empty line.
          while (true) {
            while ((nl = buf_.find("\r\n")) == std::string::npos) {
              if (!receiveMore(deadline, &error)) return R::Error(error);
            }
            bool last = nl == 0;
            buf_.erase(0, nl + 2);
            if (last) break;
          }
          break;
        }
        while (buf_.size() < size + 2) {
          if (!receiveMore(deadline, &error)) return R::Error(error);
        }
        out.body.append(buf_, 0, size);
        buf_.erase(0, size + 2);
      }
    } else if (head->contentLength) {
      // Part of the body may have arrived with the head, so only what is missing is awaited.
      while (buf_.size() < *head->contentLength) {
        if (!receiveMore(deadline, &error)) return R::Error(error);
      }
      out.body = buf_.substr(0, *head->contentLength);
      buf_.erase(0, *head->contentLength);
    } else {
      while (receiveMore(deadline, &error)) {
      }
      // The loop ends on a close, a timeout or a socket error alike. Only a close by the peer
      // marks the end of the body; the others would pass off a cut answer as whole.
      if (!peerClosed_) return R::Error(error);
      out.body.swap(buf_);
      head->close = true;
    }
    if (head->close) disconnect();
    return out;
  }
}

Result<HttpResponse> HttpClient::request(const std::string& method, const std::string& target,
                                         const std::vector<std::pair<std::string, std::string>>& headers,
                                         const std::string& body) {
  // Built once, outside the loop, so a second attempt sends the same bytes.
  std::string wire = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  for (const auto& [name, value] : headers) wire += name + ": " + value + "\r\n";
  // A POST states its length even when it is zero, so the server does not have to guess whether a
  // body follows.
  if (!body.empty() || method == "POST") wire += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  wire += "\r\n";
  wire += body;

  // The second round is reached only after a reused connection failed and was dropped, so it runs
  // on a fresh one and returns whatever comes of it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool reused = fd_ >= 0 && !peerClosed_;
    if (!reused) {
      Status s = connect();
      if (!s.ok()) return Result<HttpResponse>::Error(s.message());
    }
    bool answerBegan = false;
    Result<HttpResponse> r = exchange(wire, &answerBegan);
    if (r.ok()) return r;
    bool timedOut = timedOut_;
    disconnect();
    // A kept-alive connection may have been closed by the server just before
    // this request: it was refused at once and nothing was answered, so
    // sending it again is safe. A request that timed out may still run.
    if (!reused || answerBegan || timedOut) return r;
  }
  return Result<HttpResponse>::Error("the connection was closed");
}

}  // namespace velmora::mcp_adapter
