// Strict UTF-8 validation, as the bridge needs it to tell "bad body" (400)
// from a readable request body.
#pragma once

#include <string_view>

namespace velmora::mcp_bridge {

// True when `bytes` is well-formed UTF-8 (RFC 3629): no overlong forms, no
// surrogate code points (U+D800..U+DFFF), nothing above U+10FFFF, no
// truncated sequence. The empty text is valid. The rule of core::utf8.
bool isValidUtf8(std::string_view bytes);

}  // namespace velmora::mcp_bridge
