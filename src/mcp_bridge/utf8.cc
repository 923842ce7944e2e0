/*
 * Forwards to the core's validator, so both share one rule.
 */
#include "src/mcp_bridge/utf8.h"

#include "app/core/utf8.h"

namespace velmora::mcp_bridge {

bool isValidUtf8(std::string_view bytes) { return core::utf8::isValid(bytes); }

}  // namespace velmora::mcp_bridge
