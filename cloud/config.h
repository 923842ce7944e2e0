// Start-up configuration of velmora-cloud: flags, each with an environment
// fallback (a flag wins over its variable).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::cloud {

struct Config {
  std::string database_url;
  std::string listen_host = "127.0.0.1";
  uint16_t listen_port = 8787;
  std::string publishable_key;
  std::string tls_cert;  // both or neither
  std::string tls_key;
  bool require_email_confirmation = false;
  // Development aid: print confirmation links (they carry a secret) to stderr.
  bool log_confirmation_links = false;
  int sign_in_attempts = 10;       // failed sign-ins per address and window
  int sign_in_window_seconds = 900;
  int database_connections = 16;  // also the number of request workers
};

struct ConfigOutcome {
  std::optional<Config> config;  // set when the server should start
  std::string message;           // help text, or the error when !config
  bool help = false;
};

// `env` reads an environment variable (empty when unset); injected for tests.
ConfigOutcome ParseConfig(const std::vector<std::string>& args,
                          const std::function<std::string(const char*)>& env);

extern const char kHelpText[];

}  // namespace velmora::cloud
