// What the Markdown reader would take for syntax in plain text, and how the
// writer keeps it literal: backslash escapes for inline punctuation, escapes
// at the start of a line where a block could begin, guards that keep bare
// addresses from turning into links, and the delimiters of code spans, code
// fences and link targets sized so that nothing inside can end them.
//
// Only what could be read as syntax is escaped; ordinary text passes through
// unchanged. All functions are pure.
#pragma once

#include <string>
#include <string_view>

namespace velmora::documents::markdown {

// How the emphasis rules see a character (CommonMark "flanking"): the line
// start and end count as white space.
enum class CharClass { kSpace, kPunct, kOther };
CharClass classifyAt(std::string_view s, size_t pos);     // the code point at pos
CharClass classifyBefore(std::string_view s, size_t end);  // the code point ending at end
bool isAsciiPunct(char c);

// Where plain text stands while it is written.
struct TextState {
  bool lineStart = true;    // nothing but skipped blanks written on this line yet
  bool blockRules = true;   // a line start may open a block (false in table cells)
  bool inLabel = false;     // inside [ ] of a link or an image: "]" is escaped too
};

// Appends `text` so that the reader gives it back as plain text. A line feed
// starts a new line (blanks before it are dropped; blanks at a line start are
// skipped, as the reader drops them anyway). `next` is the first character
// written after the text (0 at the end of the block).
void appendEscapedText(std::string& out, std::string_view text, TextState& state, char next);

// The index in `line` of the character to escape so that the line cannot open
// a block (heading, quote, list item, thematic break, setext underline, table
// row or delimiter row), or npos. `open` means the line may go on after
// `line` (the rest comes from other text), so endings are judged cautiously.
size_t blockStartEscape(std::string_view line, bool open);

// A code span holding `code` (line feeds already replaced): backticks one
// longer than the longest run inside, padded with a space where the content
// would otherwise lose or merge with its delimiters.
std::string codeSpan(std::string_view code);

// The fence for a code block: three or more backticks, longer than any run of
// backticks in the code, or tildes when the info string holds a backtick.
std::string codeFence(std::string_view code, std::string_view info);

// A code block's info string as written after the fence: the language up to
// its first blank (the reader keeps no more), with backslashes and entities
// escaped.
std::string fenceInfo(std::string_view language);

// A link target (as linkTarget gives it) between "(" and ")": in angle
// brackets when it holds a bracket; "&" before an entity name written as
// "&amp;" (the reader decodes references before it removes backslashes).
std::string linkDestination(std::string_view href);

// Text as the reader gives it back: characters that the HTML step replaces
// (controls other than tab, line feed, carriage return and form feed, NUL,
// non-characters) become U+FFFD.
std::string readerText(std::string_view text);

// A link target as the reader gives it back: percent-encoded where the HTML
// step encodes it; "" when the reader would refuse it (then there is no link).
std::string linkTarget(std::string_view href);

// A JavaScript trim removes these at the edges of the output, a table cell or
// a callout; the Markdown reader keeps them. Written as numeric references at
// the edges of a text block.
bool isEdgeSpace(char32_t cp);
// Rewrites such characters at the start and the end of `s` as references.
void protectEdgeSpaces(std::string& s);

}  // namespace velmora::documents::markdown
