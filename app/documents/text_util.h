// Small UTF-8 text helpers with JavaScript's notion of white space and of
// string length (UTF-16 code units), so that names, titles and Markdown come
// out the same as the page computes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::documents::text {

// Whether the code point is white space for JavaScript (\s, trim).
bool isJsSpace(char32_t cp);
// Decodes the code point at `pos` and advances `pos`; U+FFFD for bad bytes.
char32_t decodeAt(std::string_view s, size_t& pos);

std::string trimEnd(std::string_view s);
// Every run of white space becomes one space.
std::string collapseSpaces(std::string_view s);
// Every run of white space that contains a line feed becomes one space.
std::string joinLines(std::string_view s);
// The longest prefix of at most `units` UTF-16 code units that does not split
// a surrogate pair.
std::string utf16Prefix(std::string_view s, size_t units);

}  // namespace velmora::documents::text
