// A minimal HTTP/1.1 client for one loopback server, reusing one keep-alive
// connection. Enough for the adapter's two calls to the app's bridge: it
// sends Content-Length bodies and reads Content-Length, chunked or
// close-delimited responses, skipping interim 1xx answers.
//
// Not thread-safe: one caller at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/core/status.h"

namespace velmora::mcp_adapter {

struct HttpResponse {
  int status = 0;
  std::string body;
};

class HttpClient {
 public:
  HttpClient(uint16_t port, int connectTimeoutMs, int responseTimeoutMs)
      : port_(port), connectTimeoutMs_(connectTimeoutMs), responseTimeoutMs_(responseTimeoutMs) {}
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request to 127.0.0.1:port. The error names what failed, with
  // the operating system's text (e.g. "cannot connect: Connection refused").
  // A kept-alive connection that the server closed meanwhile is replaced
  // once, transparently, when the request had not been answered at all.
  Result<HttpResponse> request(const std::string& method, const std::string& target,
                               const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body);

 private:
  Status connect();
  void disconnect();
  Result<HttpResponse> exchange(const std::string& wire, bool* answerBegan);
  bool sendAll(const std::string& data, int64_t deadlineMs, std::string* error);
  bool receiveMore(int64_t deadlineMs, std::string* error);

  uint16_t port_;
  int connectTimeoutMs_;
  int responseTimeoutMs_;
  int fd_ = -1;
  std::string buf_;  // received bytes not yet consumed
  bool peerClosed_ = false;
  bool timedOut_ = false;  // the last exchange ran out of time
};

}  // namespace velmora::mcp_adapter
