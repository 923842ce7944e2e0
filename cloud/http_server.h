// The HTTP(S) front of velmora-cloud on Boost.Beast.
//
// Threads: a few I/O threads run every socket (each connection on its own
// strand); requests are handed to a pool of workers, because the services
// block on PostgreSQL. Realtime streams stay on the I/O side and cost no
// worker while they wait.
#pragma once

#include <cstdint>
#include <memory>

#include "cloud/config.h"
#include "cloud/realtime_hub.h"
#include "cloud/router.h"

namespace velmora::cloud {

class HttpServer {
 public:
  HttpServer(const Config& config, Router& router, RealtimeHub& hub);
  ~HttpServer();

  // Loads the TLS files when configured and binds the listening socket;
  // throws std::runtime_error with a message for the operator.
  void Bind();
  uint16_t port() const;
  // Serves until Stop() (or SIGINT/SIGTERM); returns after the threads ended.
  void Run();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::cloud
