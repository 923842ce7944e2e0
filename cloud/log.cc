/*
 * Builds the full line before taking a process-wide lock, so the lock covers only write and flush.
 */
#include "cloud/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace velmora::cloud {

void Log(std::string_view line) {
  static std::mutex mu;
  std::string text = "[cloud] " + std::string(line) + "\n";
  std::lock_guard lock(mu);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmora::cloud
