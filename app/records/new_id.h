// Random identifiers for projects, tasks, folders and task highlights.
//
// Each character comes from one cryptographically secure random byte (OpenSSL
// RAND_bytes, falling back to getrandom): its low six bits index kIdAlphabet.
// Identifiers are opaque; never parse them. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::store {

inline constexpr std::string_view kIdAlphabet = "useandom-26T198340PX75pxJACKVERYMINDBUSHWOLF_GQZbfghjklqvwyzrict";
inline constexpr std::size_t kDefaultIdLength = 21;

// A new random identifier of `length` characters. Aborts the process only if
// the system has no secure random source at all.
std::string newId(std::size_t length = kDefaultIdLength);

// The identifier that the given random bytes map to (one character per byte).
// Exposed so the mapping can be checked without randomness.
std::string idFromBytes(std::span<const uint8_t> bytes);

}  // namespace velmora::store
