// Secrets: opaque tokens, their digests, and password hashes.
// Thread-safe; InitCrypto() must have succeeded before any other call.
#pragma once

#include <string>
#include <string_view>

namespace velmora::cloud {

// Initialises libsodium; false when it cannot (no randomness source).
bool InitCrypto();

// 32 random bytes as base64url without padding (43 characters).
std::string RandomToken();

// Raw 32-byte SHA-256 digest of `text`; tokens are stored and looked up by it.
std::string Sha256(std::string_view text);

// Argon2id hash in the self-describing PHC string form.
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);

}  // namespace velmora::cloud
