// Where the hosted backend is and the publishable key the client sends.
// Sync is "configured" exactly when the key is not empty.
#pragma once

#include <string>

namespace velmora::sync {

struct BackendConfig {
  std::string url;  // base address, without a trailing slash
  std::string key;  // publishable client key (public, not a secret)

  bool configured() const { return !key.empty(); }
};

// The build's values, each replaced by VELMORA_BACKEND_URL /
// VELMORA_BACKEND_KEY when that variable is set.
BackendConfig backendConfigFromBuildAndEnvironment();

}  // namespace velmora::sync
