// Browser mode: the same interface and commands as the desktop window, served
// over HTTP on 127.0.0.1 only.
//
//   GET  /<path>        embedded UI files (any unknown path serves index.html)
//   POST /api/invoke    {"name", "args"} → {"ok":true,"result"} | {"ok":false,"error"}
//   GET  /api/events    Server-Sent Events: data: {"name","payload"}
//
// Every /api/ call must carry the per-launch token (Authorization: Bearer, or
// ?token= for the event stream, which a browser cannot give headers); Host and
// Origin must name this server, so other web pages cannot drive the API.
//
// Thread: run() blocks the calling thread until stop() (callable from any thread).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/core/status.h"
#include "src/lib/app_context.h"

namespace httplib {
class Server;
}

namespace velmora::serve {

// 256 bits from the system's secure random source, hex-encoded.
std::string makeToken();

// Constant-time comparison, so the token cannot be guessed byte by byte.
bool tokenMatches(const std::string& given, const std::string& expected);

class BrowserServer {
 public:
  BrowserServer(lib::AppContext& app, std::string token);
  ~BrowserServer();

  // Binds 127.0.0.1:port (0: a free port). Returns the bound port.
  Result<int> bind(int port);
  // The address to open, token included.
  std::string pageUrl() const;
  // Serves until stop().
  void run();
  void stop();

 private:
  bool hostAllowed(const std::string& host) const;
  bool originAllowed(const std::string& origin) const;
  void installRoutes();

  lib::AppContext& app_;
  std::string token_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::shared_ptr<std::atomic<bool>> stopping_;
};

}  // namespace velmora::serve
