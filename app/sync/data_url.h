// Base64 data URLs ("data:" MIME ";base64," payload), as image rows hold them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::sync {

struct ParsedDataUrl {
  std::string mimeType;
  std::string_view payload;  // base64, inside the parsed text
};

// nullopt unless `text` is a base64 data URL.
std::optional<ParsedDataUrl> parseBase64DataUrl(std::string_view text);

// Standard alphabet with padding. decodeBase64 ignores line breaks and fails
// (nullopt) on any other character outside the alphabet.
std::string encodeBase64(std::string_view bytes);
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace velmora::sync
