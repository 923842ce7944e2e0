/*
 * Parses HTTP/1.x requests and supplies small pieces of responses, working on bytes already in
 * memory without any socket input or output. A caller looks for the end of the head with
 * findHeadEnd(), passes just that part to parseRequestHead(), and takes the body from what follows
 * according to the bodyKind found there, using decodeChunked() for chunked bodies. The functions
 * keep no state between calls, so a buffer that is still incomplete is simply offered again once
 * it has grown.
 */
#include "src/mcp_bridge/http_wire.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace velmora::mcp_bridge::http {

namespace {

// The cast matters: std::isalnum() is undefined for negative char values, which bytes above 0x7f
// can be.
bool isTokenChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

std::string_view trimOws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits `head` into lines without their CR LF / LF ends.
std::vector<std::string_view> splitLines(std::string_view head) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < head.size()) {
    size_t nl = head.find('\n', pos);
    std::string_view line = head.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<uint64_t> parseDecimal(std::string_view s) {
  // Nineteen digits reach at most 9,999,999,999,999,999,999, which is below 2^64, so v cannot
  // overflow. A sign or an inner space fails the digit check.
  if (s.empty() || s.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

const std::string* RequestHead::find(std::string_view name) const {
  for (const Header& h : headers) {
    if (equalsIgnoreCase(h.name, name)) return &h.value;
  }
  return nullptr;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Compares whole comma-separated items, so "keep-alive" is found in "Upgrade, Keep-Alive" but not
// in "keep-alive-x". With an empty value one empty item is checked and the loop ends.
bool hasToken(std::string_view value, std::string_view token) {
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t comma = value.find(',', pos);
    std::string_view item = trimOws(value.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (equalsIgnoreCase(item, token)) return true;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return false;
}

std::optional<size_t> findHeadEnd(std::string_view buf) {
  // A head ends at its first empty line: "\n\n" or "\n\r\n".
  size_t lf = buf.find("\n\n");
  // For "GET / HTTP/1.1" followed by two CR LF pairs the match is at 15, the LF that ends the
  // request line, and the result is 18, just past the empty line.
  size_t crlf = buf.find("\n\r\n");
  if (lf == std::string_view::npos && crlf == std::string_view::npos) return std::nullopt;
  if (crlf == std::string_view::npos || (lf != std::string_view::npos && lf < crlf)) return lf + 2;
  return crlf + 3;
}

std::optional<RequestHead> parseRequestHead(std::string_view head) {
  std::vector<std::string_view> lines = splitLines(head);
  if (lines.empty()) return std::nullopt;

  RequestHead out;
  std::string_view line = lines[0];
  size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return std::nullopt;
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return std::nullopt;
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  for (char c : method) {
    if (!isTokenChar(c)) return std::nullopt;
  }
  for (char c : target) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  }
  if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || version[7] < '0' || version[7] > '9') {
    return std::nullopt;
  }
  out.method = std::string(method);
  out.target = std::string(target);
  out.versionMinor = version[7] - '0';

  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view h = lines[i];
    // front() needs a non-empty line. That holds because findHeadEnd() cuts the head at its first
    // empty line and splitLines() drops trailing ones.
    if (h.front() == ' ' || h.front() == '\t') return std::nullopt;  // obsolete folding
    size_t colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view name = h.substr(0, colon);
    for (char c : name) {
      // A space before the colon fails here, as a space is not a token character.
      if (!isTokenChar(c)) return std::nullopt;
    }
    out.headers.push_back(Header{std::string(name), std::string(trimOws(h.substr(colon + 1)))});
  }

  // Message framing (RFC 9112, section 6.3).
  bool sawTransferEncoding = false;
  std::optional<uint64_t> length;
  std::string lastCoding;
  for (const Header& h : out.headers) {
    if (equalsIgnoreCase(h.name, "Transfer-Encoding")) {
      sawTransferEncoding = true;
      std::string_view v = h.value;
      size_t comma = v.rfind(',');
      // Only the last coding counts: "gzip, chunked" is accepted and "chunked, gzip" refused,
      // because the end of the body can be found only when chunked is applied last.
      lastCoding = std::string(trimOws(comma == std::string_view::npos ? v : v.substr(comma + 1)));
    } else if (equalsIgnoreCase(h.name, "Content-Length")) {
      // "5, 5" is the same length sent twice; anything else that differs is an error.
      std::string_view v = h.value;
      size_t pos = 0;
      while (true) {
        size_t comma = v.find(',', pos);
        auto n = parseDecimal(trimOws(v.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos)));
        // length carries over from one header to the next, so two separate Content-Length lines
        // must agree as well.
        if (!n || (length && *length != *n)) return std::nullopt;
        length = n;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
      }
    }
  }
  if (sawTransferEncoding) {
    if (!equalsIgnoreCase(lastCoding, "chunked")) return std::nullopt;
    out.bodyKind = BodyKind::kChunked;
  } else if (length && *length > 0) {
    // A length of 0 does not get here, and bodyKind keeps its default.
    out.bodyKind = BodyKind::kLength;
    out.contentLength = *length;
  }

  const std::string* connection = out.find("Connection");
  // HTTP/1.0 closes unless the client asks for keep-alive; later minor versions stay open unless
  // it asks for close.
  if (out.versionMinor == 0) {
    out.keepAlive = connection && hasToken(*connection, "keep-alive");
  } else {
    out.keepAlive = !(connection && hasToken(*connection, "close"));
  }
  // A body sent with both framings is answered, then the connection is closed.
  if (sawTransferEncoding && length) out.keepAlive = false;
  const std::string* expect = out.find("Expect");
  out.expectContinue = out.versionMinor >= 1 && expect && equalsIgnoreCase(*expect, "100-continue");
  return out;
}

// Decodes from the start of buf and sets consumed only on kComplete. For the chunk "hello" and the
// final 0 chunk, with CR LF line ends, pos goes from the size line's end at 3 to 8 after the data,
// 10 after its CR LF, 13 after the 0 line and 15 after the empty line, so consumed is 15. On
// kIncomplete body may hold part of the data and must not be used.
ChunkedStatus decodeChunked(std::string_view buf, std::string* body, size_t* consumed) {
  body->clear();
  size_t pos = 0;
  while (true) {
    size_t nl = buf.find('\n', pos);
    // A size line still unfinished after more than 1,024 bytes is refused rather than waited for.
    if (nl == std::string_view::npos) return buf.size() - pos > 1024 ? ChunkedStatus::kMalformed : ChunkedStatus::kIncomplete;
    std::string_view sizeLine = buf.substr(pos, nl - pos);
    if (!sizeLine.empty() && sizeLine.back() == '\r') sizeLine.remove_suffix(1);
    size_t semi = sizeLine.find(';');  // chunk extensions are ignored
    std::string_view hex = trimOws(semi == std::string_view::npos ? sizeLine : sizeLine.substr(0, semi));
    // Fifteen hex digits stay below 2^60, so size cannot overflow.
    if (hex.empty() || hex.size() > 15) return ChunkedStatus::kMalformed;
    uint64_t size = 0;
    for (char c : hex) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return ChunkedStatus::kMalformed;
      size = size * 16 + static_cast<uint64_t>(d);
    }
    pos = nl + 1;
    if (size == 0) {
      // Trailer section: header lines up to an empty line.
      while (true) {
        size_t end = buf.find('\n', pos);
        if (end == std::string_view::npos) return ChunkedStatus::kIncomplete;
        std::string_view trailer = buf.substr(pos, end - pos);
        pos = end + 1;
        // Trailer fields are skipped and not kept, but they count towards consumed so that the
        // next request starts in the right place.
        if (trailer.empty() || trailer == "\r") {
          *consumed = pos;
          return ChunkedStatus::kComplete;
        }
      }
    }
    if (buf.size() - pos < size) return ChunkedStatus::kIncomplete;
    body->append(buf.substr(pos, size));
    pos += size;
    // The chunk's data ends with CR LF (a bare LF is tolerated).
    if (pos < buf.size() && buf[pos] == '\n') {
      pos += 1;
    } else if (buf.size() - pos >= 2) {
      if (buf[pos] != '\r' || buf[pos + 1] != '\n') return ChunkedStatus::kMalformed;
      pos += 2;
    } else {
      // One byte or none is left, too few to tell; the next call decides with more input.
      return ChunkedStatus::kIncomplete;
    }
  }
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string httpDate() {
  // Fixed English names, because strftime() would take them from the current locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[40];
  // tm_year counts from 1900, while tm_mon and tm_wday count from 0 and index the tables directly.
  // The result is 29 characters for a four-digit year.
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace velmora::mcp_bridge::http
