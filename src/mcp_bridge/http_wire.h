// The HTTP/1.1 message syntax the bridge's server needs (RFC 9112): parsing a
// request head, decoding a chunked body from a buffer, and the pieces of a
// response head. Pure functions over bytes; no sockets here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::mcp_bridge::http {

struct Header {
  std::string name;   // as sent
  std::string value;  // without leading and trailing spaces and tabs
};

enum class BodyKind { kNone, kLength, kChunked };

struct RequestHead {
  std::string method;  // as sent, case-sensitive
  std::string target;  // as sent, byte for byte (query string included)
  int versionMinor = 1;  // HTTP/1.<minor>
  std::vector<Header> headers;
  BodyKind bodyKind = BodyKind::kNone;
  uint64_t contentLength = 0;  // for kLength
  bool keepAlive = true;
  bool expectContinue = false;  // "Expect: 100-continue" on an HTTP/1.1 request

  // First header of that name (names compared without regard to case).
  const std::string* find(std::string_view name) const;
};

// Position just past the blank line that ends the head in `buf`, or nothing
// when the head is not complete yet. Accepts CRLF and bare LF line ends.
std::optional<size_t> findHeadEnd(std::string_view buf);

// Parses a complete head (request line and header lines, the blank line
// optional). Nothing when it is malformed: bad request line, a version other
// than HTTP/1.x, a header line without a colon or with white space before it,
// obsolete line folding, an invalid or conflicting Content-Length, or a
// Transfer-Encoding that does not end in chunked.
std::optional<RequestHead> parseRequestHead(std::string_view head);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
// True when the comma-separated list `value` holds `token` (case-insensitive).
bool hasToken(std::string_view value, std::string_view token);

// Incremental chunked decoding over a buffer that holds the body's bytes from
// its start. Result: complete (body decoded, `consumed` bytes used, trailers
// included), incomplete (more bytes needed), or malformed.
enum class ChunkedStatus { kComplete, kIncomplete, kMalformed };
ChunkedStatus decodeChunked(std::string_view buf, std::string* body, size_t* consumed);

// The standard reason phrase for the statuses the bridge sends ("OK", …).
const char* reasonPhrase(int status);
// The current time as an IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate();

}  // namespace velmora::mcp_bridge::http
