#include "app/records/new_id.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmora::store {
namespace {

// getrandom as the fallback when OpenSSL's generator cannot seed itself.
bool fillFromKernel(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

void secureRandomBytes(uint8_t* out, size_t n) {
  if (n == 0) return;
  if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
  if (fillFromKernel(out, n)) return;
  // Predictable identifiers would let records collide across devices; there is
  // no safe way to go on.
  std::fputs("newId: no secure random source available\n", stderr);
  std::abort();
}

}  // namespace

std::string idFromBytes(std::span<const uint8_t> bytes) {
  std::string id;
  id.reserve(bytes.size());
  for (uint8_t b : bytes) id.push_back(kIdAlphabet[b & 63]);
  return id;
}

std::string newId(std::size_t length) {
  std::vector<uint8_t> bytes(length);
  secureRandomBytes(bytes.data(), bytes.size());
  return idFromBytes(bytes);
}

}  // namespace velmora::store
