// Command-line options of the velmora executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/status.h"

namespace velmora::lib {

struct Options {
  bool serve = false;        // browser mode instead of the desktop window
  int port = 0;              // browser mode port; 0 picks a free one
  std::string dataDir;       // empty: $XDG_DATA_HOME/velmora
  bool help = false;
  bool version = false;
};

Result<Options> parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace velmora::lib
