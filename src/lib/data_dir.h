// Where user data lives: --data-dir, else $XDG_DATA_HOME/velmora, else
// ~/.local/share/velmora. Created owner-only when missing.
#pragma once

#include <string>

#include "app/core/status.h"

namespace velmora::lib {

std::string defaultDataDir();
Result<std::string> prepareDataDir(const std::string& requested);

}  // namespace velmora::lib
