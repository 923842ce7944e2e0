/*
 * Makes plain text, code and link targets fit for Markdown by adding backslashes, character
 * references or longer delimiters where syntax would otherwise be seen. appendEscapedText takes
 * running text piece by piece: its state carries the line position from call to call,
 * blockStartEscape judges the start of a line, and a switch judges single characters by their
 * neighbours. Code gets no backslashes; codeSpan and codeFence choose delimiters longer than the
 * runs inside. linkDestination relies on the percent-encoding that linkTarget does, so linkTarget
 * must come first.
 */
#include "app/documents/markdown_escape.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/documents/html_rules.h"
#include "app/documents/text_util.h"

namespace velmora::documents::markdown {

namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// cmark's notion of Unicode white space for emphasis.
bool isUnicodeSpace(char32_t cp) {
  return cp == 9 || cp == 10 || cp == 12 || cp == 13 || cp == 32 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

CharClass classify(char32_t cp) {
  if (isUnicodeSpace(cp)) return CharClass::kSpace;
  // All ASCII symbols count as punctuation here, but above ASCII only the Unicode punctuation
  // categories do: "$" is kPunct while "€", a currency symbol, is kOther.
  if (cp < 0x80) return isAsciiPunct(static_cast<char>(cp)) ? CharClass::kPunct : CharClass::kOther;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return CharClass::kPunct;
    default:
      return CharClass::kOther;
  }
}

// Only `s` is folded to lower case, so `prefix` must be given in lower case.
bool startsWithCi(std::string_view s, size_t pos, std::string_view prefix) {
  if (pos + prefix.size() > s.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "&" followed by what the reader would decode as a character reference.
bool entityFollows(std::string_view s, size_t amp) {
  // Checks the shape only and looks up no names: "&amp;" and "&foo;" both match, while "&;",
  // "&#x;" and "&amp" without its semicolon do not.
  size_t i = amp + 1;
  if (i < s.size() && s[i] == '#') {
    ++i;
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    size_t start = i;
    while (i < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[i])) != 0 : (s[i] >= '0' && s[i] <= '9'))) ++i;
    return i > start && i < s.size() && s[i] == ';';
  }
  size_t start = i;
  while (i < s.size() && isAsciiAlnum(s[i])) ++i;
  return i > start && i < s.size() && s[i] == ';';
}

bool emailLocalChar(char c) { return isAsciiAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_'; }

std::string numericReference(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&#x%X;", static_cast<unsigned>(cp));
  return buf;
}

size_t longestRun(std::string_view s, char c) {
  size_t longest = 0;
  size_t run = 0;
  for (char x : s) {
    // Any other character resets the run, so "a``b`" gives 2 for the backtick.
    run = x == c ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

bool isAsciiPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isEdgeSpace(char32_t cp) {
  // JavaScript white space that the reader does not collapse.
  return cp != ' ' && cp != '\t' && cp != '\n' && cp != '\r' && cp != '\f' && text::isJsSpace(cp);
}

// Replaces such spaces at both ends with numeric references and leaves inner ones alone: a
// no-break space on each side of "a" gives "&#xA0;a&#xA0;". A string made only of them is used up
// by the first loop, and the second stops at once on the final ";".
void protectEdgeSpaces(std::string& s) {
  std::string head;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = pos;
    char32_t cp = text::decodeAt(s, next);
    if (!isEdgeSpace(cp)) break;
    head += numericReference(cp);
    pos = next;
  }
  s.replace(0, pos, head);
  std::string tail;
  while (!s.empty()) {
    // Steps back over UTF-8 continuation bytes to the first byte of the last character.
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t p = start;
    char32_t cp = text::decodeAt(s, p);
    if (!isEdgeSpace(cp)) break;
    // Characters are met from last to first, so each reference goes in front of the ones before
    // it.
    tail.insert(0, numericReference(cp));
    s.resize(start);
  }
  s += tail;
}

CharClass classifyAt(std::string_view s, size_t pos) {
  // The ends of the text count as white space, as CommonMark's flanking rules for emphasis
  // require.
  if (pos >= s.size()) return CharClass::kSpace;
  size_t p = pos;
  return classify(text::decodeAt(s, p));
}

CharClass classifyBefore(std::string_view s, size_t end) {
  if (end == 0 || end > s.size()) return CharClass::kSpace;
  // Goes back at most four bytes, the longest UTF-8 sequence.
  size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
  size_t p = start;
  return classify(text::decodeAt(s, p));
}

// Returns the index in `line` of the character that needs a backslash, or npos when the line
// cannot start a block. `open` says that the line runs to the end of the text at hand, so later
// output may still extend it; the marker checks below are then stricter.
size_t blockStartEscape(std::string_view line, bool open) {
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i >= line.size()) return std::string_view::npos;
  const char c = line[i];
  auto endsAt = [&](size_t j) { return j >= line.size() ? true : isBlank(line[j]); };
  // Heading: 1-6 "#" then a blank or the end.
  if (c == '#') {
    size_t j = i;
    while (j < line.size() && line[j] == '#') ++j;
    // "## x" is escaped at its first "#", but "#tag" and a run of seven are plain text.
    if (j - i <= 6 && endsAt(j)) return i;
    return std::string_view::npos;
  }
  if (c == '>' || c == '|') return i;
  // Bullet item ("- x", or "-" alone).
  if ((c == '-' || c == '+' || c == '*') && endsAt(i + 1)) return i;
  // Ordered item: up to nine digits, "." or ")", then a blank or the end.
  if (c >= '0' && c <= '9') {
    size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    // Points at the delimiter, not the digit, because a backslash before a digit is no escape in
    // Markdown: "12. x" gives 2 and is written "12\. x".
    if (j - i <= 9 && j < line.size() && (line[j] == '.' || line[j] == ')') && endsAt(j + 1)) return j;
    return std::string_view::npos;
  }
  // Lines made only of one marker character and blanks: thematic breaks
  // ("***", "- - -", "___") and setext underlines ("===", "--").
  if (c == '-' || c == '*' || c == '_' || c == '=') {
    size_t count = 0;
    bool only = true;
    for (size_t j = i; j < line.size(); ++j) {
      if (line[j] == c) {
        ++count;
      } else if (!isBlank(line[j])) {
        only = false;
        break;
      }
    }
    // "=" and "-" underline a heading at any length, while "*" and "_" need three for a break. On
    // an open line even one is escaped, since more may follow.
    if (only && (open || c == '=' || c == '-' || count >= 3)) return i;
  }
  // A table's delimiter row ("-|-", ":--").
  if (c == '-' || c == ':') {
    bool dash = false;
    bool only = true;
    for (size_t j = i; j < line.size(); ++j) {
      char x = line[j];
      if (x == '-') {
        dash = true;
      } else if (x != ':' && x != '|' && !isBlank(x)) {
        only = false;
        break;
      }
    }
    // A finished row needs at least one dash, so "::" passes; an open one might still receive it.
    if (only && (dash || open)) return i;
  }
  return std::string_view::npos;
}

// `next` is the character that will follow this piece, or 0 for none, so that decisions on the
// last character see past its end.
void appendEscapedText(std::string& out, std::string_view text, TextState& state, char next) {
  size_t lineEsc = std::string_view::npos;  // index in `text` to escape for the current line
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      // A line break inside text is a soft break: no blanks before it (they
      // would make a hard break) and never an empty line.
      while (!out.empty() && isBlank(out.back())) out.pop_back();
      if (!state.lineStart) out += '\n';
      state.lineStart = true;
      continue;
    }
    if (state.lineStart) {
      if (isBlank(c)) continue;  // indentation could make code; the reader drops it anyway
      state.lineStart = false;
      lineEsc = std::string_view::npos;
      if (state.blockRules) {
        size_t end = text.find('\n', i);
        bool open = end == std::string_view::npos;
        // Only the current line is passed, so the result is relative to `i` and is shifted back
        // into `text` below.
        size_t at = blockStartEscape(text.substr(i, open ? std::string_view::npos : end - i), open);
        if (at != std::string_view::npos) lineEsc = i + at;
      }
    }
    // Neighbours come from the unescaped text; only the first character looks at what was already
    // written, and an empty output counts as a line start.
    const char prev = i > 0 ? text[i - 1] : (out.empty() ? '\n' : out.back());
    const char after = i + 1 < text.size() ? text[i + 1] : next;
    bool escape = i == lineEsc;
    switch (c) {
      case '\\':
        // A backslash stays single only before a character it cannot escape, as in "a\b". At the
        // end of the piece it is doubled, because what follows is written separately.
        escape = escape || i + 1 == text.size() || isAsciiPunct(text[i + 1]) || isLineSpace(text[i + 1]);
        break;
      case '`':
      case '[':
        escape = true;
        break;
      case ']':
        escape = escape || state.inLabel;
        break;
      case '*':
      case '~':
        // Between blanks a "*" or "~" can neither open nor close.
        escape = escape || !(isLineSpace(prev) && (after == 0 || isLineSpace(after)));
        break;
      case '_':
        // Unlike "*", an underscore between letters or digits cannot open emphasis, so
        // "snake_case" stays as it is while "_x" is escaped.
        escape = escape || !((isAsciiAlnum(prev) && isAsciiAlnum(after)) ||
                             (isLineSpace(prev) && (after == 0 || isLineSpace(after))));
        break;
      case '<':
        // These followers can begin a tag, comment or autolink; "a < b" needs nothing.
        escape = escape || isAsciiLetter(after) || after == '/' || after == '!' || after == '?';
        break;
      case '&':
        escape = escape || entityFollows(text, i);
        break;
      case '!':
        // Within the piece a "[" gets its own backslash, so "![" can form an image only when the
        // bracket is written by the caller next.
        escape = escape || (i + 1 == text.size() && next == '[');
        break;
      case '.':
        // "www." starts an address that would become a link.
        escape = escape || (i >= 3 && startsWithCi(text, i - 3, "www"));
        break;
      case ':':
        escape = escape || (i + 2 < text.size() && text[i + 1] == '/' && text[i + 2] == '/');
        break;
      case '@':
        // An e-mail address becomes a link; an empty comment splits it for
        // the parser and disappears when the document is read.
        if (!state.inLabel && i > 0 && emailLocalChar(text[i - 1]) && i + 1 < text.size() &&
            isAsciiAlnum(text[i + 1])) {
          out += "<!---->";
        }
        break;
      default:
        break;
    }
    if (escape) out += '\\';
    out += c;
  }
}

std::string codeSpan(std::string_view code) {
  // One backtick more than the longest run inside, so nothing in the code can close the span:
  // "a`b" becomes "``a`b``".
  std::string ticks(longestRun(code, '`') + 1, '`');
  bool allSpaces = code.find_first_not_of(' ') == std::string_view::npos;
  // The reader strips one space from each side when both ends have one and the code is not all
  // spaces. Padding makes up for that, and also keeps backticks at the edges apart from the
  // delimiters.
  bool pad = !code.empty() && (code.front() == '`' || code.back() == '`' ||
                               (!allSpaces && code.front() == ' ' && code.back() == ' '));
  std::string out = ticks;
  if (pad) out += ' ';
  out += code;
  if (pad) out += ' ';
  out += ticks;
  return out;
}

std::string codeFence(std::string_view code, std::string_view info) {
  // The info string of a backtick fence may not contain a backtick, so such a language gets a
  // tilde fence.
  char c = info.find('`') == std::string_view::npos ? '`' : '~';
  return std::string(std::max<size_t>(3, longestRun(code, c) + 1), c);
}

std::string fenceInfo(std::string_view language) {
  std::string clean = readerText(language);
  std::string_view lang = clean;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t start = 0;
  while (start < lang.size() && space(lang[start])) ++start;
  size_t end = start;
  while (end < lang.size() && !space(lang[end])) ++end;
  // Just the first word is kept: "c++ linenos" gives "c++".
  std::string_view word = lang.substr(start, end - start);
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    // Backslash escapes and character references are decoded in info strings too, so both are
    // neutralised here.
    if (word[i] == '\\') {
      out += "\\\\";
    } else if (word[i] == '&' && entityFollows(word, i)) {
      out += "&amp;";
    } else {
      out += word[i];
    }
  }
  return out;
}

std::string readerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t cp = text::decodeAt(text, pos);
    // Tab, line feed, form feed and carriage return are kept; other control characters and the
    // noncharacters become U+FFFD. The last mask catches the final two code points of every plane,
    // such as U+1FFFF.
    bool replaced = cp == 0 || (cp >= 0x1 && cp <= 0x8) || cp == 0xB || (cp >= 0xE && cp <= 0x1F) ||
                    (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    if (replaced) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string linkTarget(std::string_view href) {
  // "%" is in the list so that sequences already encoded are not encoded twice. Blanks, angle
  // brackets and the backslash are absent and become "%20", "%3C" and so on.
  static constexpr std::string_view kSafe = "!#$%&'()*+,-./:;=?@_~";
  std::string out;
  out.reserve(href.size());
  // Works byte by byte, so "é" becomes "%C3%A9".
  for (char c : href) {
    auto u = static_cast<unsigned char>(c);
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum || (u < 0x80 && kSafe.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      static const char* kHex = "0123456789ABCDEF";
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  // The scheme check sees the encoded form, and an empty result means that no link should be
  // written.
  if (out.empty() || !rules::isAllowedUri(out)) return {};
  return out;
}

std::string linkDestination(std::string_view href) {
  // Inside angle brackets parentheses need not balance: "a(b" becomes "<a(b>". Blanks and angle
  // brackets are not handled here and must already be encoded.
  bool angle = href.find_first_of("()") != std::string_view::npos;
  std::string out;
  if (angle) out += '<';
  for (size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '&' && entityFollows(href, i)) {
      out += "&amp;";
    } else {
      out += href[i];
    }
  }
  if (angle) out += '>';
  return out;
}

}  // namespace velmora::documents::markdown
