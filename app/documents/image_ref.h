// Picture references: documents point at stored pictures by content hash
// ("velmora-image://" + hash) instead of carrying the picture. The hash is
// the SHA-256 of the data URL's UTF-8 text, as 64 lowercase hex digits, so
// the same picture from the same file type is stored once. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"

namespace velmora::documents {

inline constexpr std::string_view kImageRefPrefix = "velmora-image://";

bool isImageRef(std::string_view value);
bool isImageRef(const Json& value);  // true only for strings with the prefix
std::optional<std::string> hashFromImageRef(std::string_view value);
std::optional<std::string> hashFromImageRef(const Json& value);
std::string imageRefFromHash(std::string_view hash);

// SHA-256 of `dataUrl`, lowercase hex.
std::string imageHash(std::string_view dataUrl);

}  // namespace velmora::documents
