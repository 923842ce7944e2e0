/*
 * Wraps libsodium and OpenSSL to make random tokens, digest them, and hash and verify passwords.
 */
#include "cloud/crypto.h"

#include <openssl/sha.h>
#include <sodium.h>

#include <stdexcept>

namespace velmora::cloud {

// sodium_init returns 1 when already initialised, so repeated calls also succeed.
bool InitCrypto() { return sodium_init() >= 0; }

std::string RandomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // The length includes the terminating zero, 44 bytes for 43 characters, so the array converts to
  // a string directly.
  char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return text;
}

std::string Sha256(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The explicit length matters because a digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string HashPassword(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  // Salt and cost settings go into the result, so equal passwords give different strings and
  // VerifyPassword needs nothing but the hash.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return hash;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace velmora::cloud
