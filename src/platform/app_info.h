// The application's identity, fixed at build time.
#pragma once

namespace velmora::platform {

inline constexpr const char* kProductName = "Velmora";
inline constexpr const char* kVersion = "0.3.1";
inline constexpr const char* kIdentifier = "com.velmora.app";
inline constexpr const char* kShortDescription = "Velmora desktop";

}  // namespace velmora::platform
