// Where the local data lives: the data directory (`--data-dir`, or
// $XDG_DATA_HOME/velmora, or ~/.local/share/velmora) and the database file
// in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/status.h"

namespace velmora::store {

inline constexpr std::string_view kDatabaseFileName = "velmora.db";

// `override` (the --data-dir value) when given and non-empty; else
// $XDG_DATA_HOME/velmora when XDG_DATA_HOME is an absolute path; else
// $HOME/.local/share/velmora. Fails when none of these can be formed.
Result<std::string> resolveDataDir(const std::optional<std::string>& override);

// Creates the directory and its missing parents (mode 0700 for new ones).
// Fails with a message naming the path when it cannot, or when the path
// exists and is not a directory.
Status ensureDataDir(const std::string& dir);

// dir + "/velmora.db".
std::string databasePath(const std::string& dir);

}  // namespace velmora::store
