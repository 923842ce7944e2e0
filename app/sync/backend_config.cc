/*
 * Builds the backend's address and key from compile-time macros, lets environment variables
 * override them, and trims trailing slashes so that request paths can be appended directly.
 */
#include "app/sync/backend_config.h"

#include <cstdlib>

#ifndef VELMORA_BUILD_BACKEND_URL
#define VELMORA_BUILD_BACKEND_URL ""
#endif
#ifndef VELMORA_BUILD_BACKEND_KEY
#define VELMORA_BUILD_BACKEND_KEY ""
#endif

namespace velmora::sync {

BackendConfig backendConfigFromBuildAndEnvironment() {
  BackendConfig config{VELMORA_BUILD_BACKEND_URL, VELMORA_BUILD_BACKEND_KEY};
  if (const char* url = std::getenv("VELMORA_BACKEND_URL")) config.url = url;
  // A variable that is set but empty still replaces the build's key, which leaves sync
  // unconfigured.
  if (const char* key = std::getenv("VELMORA_BACKEND_KEY")) config.key = key;
  while (!config.url.empty() && config.url.back() == '/') config.url.pop_back();
  return config;
}

}  // namespace velmora::sync
