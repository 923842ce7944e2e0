/*
 * Splits base64 data URLs and converts between bytes and base64. Encoding indexes one alphabet
 * string, and decoding uses a reverse table built from that string at compile time, so both
 * directions agree. Parsing looks only at the header: the payload is not decoded and stays a view
 * into the caller's text, which must outlive it.
 */
#include "app/sync/data_url.h"

#include <array>
#include <cstdint>

namespace velmora::sync {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::optional<ParsedDataUrl> parseBase64DataUrl(std::string_view text) {
  if (!text.starts_with("data:")) return std::nullopt;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // For "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters
  // "image/png;base64" and the type the first 9.
  std::string_view header = text.substr(5, comma - 5);
  constexpr std::string_view kMarker = ";base64";
  if (!header.ends_with(kMarker)) return std::nullopt;
  std::string_view mime = header.substr(0, header.size() - kMarker.size());
  // Parameters other than base64 (";charset=…") belong to the type.
  return ParsedDataUrl{std::string(mime), text.substr(comma + 1)};
}

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two characters and "==", two give three characters and "=".
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int8_t v = kDecode[static_cast<unsigned char>(c)];
    if (v < 0 || padding) return std::nullopt;
    // Old bits fall off the top of the unsigned accumulator, which is harmless: `bits` never
    // passes 12, and only the 8 bits just above the remainder are read.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

}  // namespace velmora::sync
