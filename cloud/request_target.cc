/*
 * Breaks a raw request target into a path, its segments and its query values. ParseTarget cuts at
 * the separators first and decodes the pieces afterwards with PercentDecode, so an escaped
 * separator counts as data. One broken escape rejects the whole target.
 */
#include "cloud/request_target.h"

namespace velmora::cloud {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two characters must follow the '%': "%4" has size 2 and is refused, while "%41" has size 3
      // and passes.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%41" gives 4 * 16 + 1 = 65, the letter A.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<RequestTarget> ParseTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  RequestTarget out;
  size_t q = target.find('?');
  // Without a '?', q is npos and substr takes the whole target.
  std::string_view path = target.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

  // '+' stays literal in a path; only the query treats it as a space.
  auto decoded_path = PercentDecode(path, false);
  if (!decoded_path) return std::nullopt;
  out.path = *decoded_path;
  size_t start = 1;
  // With <=, a trailing slash yields a final empty segment, which is dropped below. "/" alone
  // yields one empty segment, which stays.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    auto segment = PercentDecode(path.substr(start, slash - start), false);
    if (!segment) return std::nullopt;
    out.segments.push_back(std::move(*segment));
    start = slash + 1;
  }
  // "/a/b/" names the same resource as "/a/b".
  if (out.segments.size() > 1 && out.segments.back().empty()) out.segments.pop_back();

  size_t pos = 0;
  while (pos < query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view pair = query.substr(pos, amp - pos);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      auto name = PercentDecode(pair.substr(0, eq), true);
      // A name without '=' is kept with an empty value.
      auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
      if (!name || !value) return std::nullopt;
      out.query[*name] = *value;
    }
    pos = amp + 1;
  }
  return out;
}

}  // namespace velmora::cloud
