// JSON types used across the core. Member order is part of several contracts
// (backup file, MCP catalogue and outcomes, stored rows), so the ordered variant
// is the default everywhere.
#pragma once

#include <nlohmann/json.hpp>

namespace velmora {

using Json = nlohmann::ordered_json;

}  // namespace velmora
