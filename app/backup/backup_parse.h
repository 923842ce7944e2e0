// Reading a backup file's text into ordered JSON without trusting its size
// or shape: nesting, the number of values and the text's length are bounded
// before anything is built past the bound, so a hostile file costs a clear
// error instead of the stack or all of memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::store {

struct BackupLimits {
  // Documents nest about four JSON levels per list level; 512 leaves room
  // for any document the editor makes and keeps recursive walks shallow.
  int maxDepth = 512;
  // Three times the values of the 10,000-project benchmark set (4.7 million
  // in 216 MB). The smallest values cost 16 to 70 bytes once parsed, so a
  // hostile file of empty objects stays near 1 GB.
  size_t maxValues = 15'000'000;
  size_t maxBytes = size_t{1} << 30;
};

// The one JSON value of `text`. Fails with a message that starts with
// "Invalid backup: " and says what is wrong (empty, not JSON with its line
// and column, too deep, too many values, too large). Repeated keys keep their
// first position and their last value.
Result<Json> parseBackupJson(std::string_view text, const BackupLimits& limits);

}  // namespace velmora::store
