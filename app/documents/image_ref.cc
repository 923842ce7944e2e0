/*
 * Adds or cuts a fixed prefix to turn hashes into picture references and back, and computes the
 * hash with OpenSSL's one-shot digest. The Json overloads only check for a string and then pass a
 * view of it to the text overloads, so the prefix rule lives in one place.
 */
#include "app/documents/image_ref.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace velmora::documents {

bool isImageRef(std::string_view value) { return value.starts_with(kImageRefPrefix); }

bool isImageRef(const Json& value) {
  return value.is_string() && isImageRef(std::string_view(value.get_ref<const std::string&>()));
}

std::optional<std::string> hashFromImageRef(std::string_view value) {
  if (!isImageRef(value)) return std::nullopt;
  // A value that is just the prefix gives an empty hash, not nullopt.
  return std::string(value.substr(kImageRefPrefix.size()));
}

std::optional<std::string> hashFromImageRef(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return hashFromImageRef(std::string_view(value.get_ref<const std::string&>()));
}

std::string imageRefFromHash(std::string_view hash) { return std::string(kImageRefPrefix) + std::string(hash); }

std::string imageHash(std::string_view dataUrl) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(dataUrl.data(), dataUrl.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  // High half of the byte first: 0x3F becomes "3f".
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace velmora::documents
