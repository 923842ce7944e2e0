// Inline content as Markdown.
//
// Text nodes are grouped by the marks the format carries (code, bold, italic,
// strike, a link with a target); marks it does not carry are dropped with
// their text kept. Each group is written on its own, innermost first: a code
// span, "**", "*", "~~", then "[…](target)". White space at the edges of a
// bold, italic or strike group is written outside its delimiters (emphasis
// cannot begin or end with a blank). Where the delimiters would not read back
// (a run of "*" beside another, emphasis that starts with punctuation inside
// a word), that group's emphasis is written as <strong>, <em> and <s>.
// Mentions are their "@label" text; hard breaks are two spaces and a line
// feed (a backslash and a line feed right after another break, where the
// spaces would make an empty line); breaks before the first or after the last
// text are left out, as the format cannot hold them.
#pragma once

#include <string>
#include <string_view>

#include "app/core/json.h"

namespace velmora::documents::markdown {

enum class InlineMode {
  kBlock,    // a paragraph: line feeds in text are soft breaks
  kHeading,  // one line: line feeds become spaces, hard breaks <br>, a closing "#" run is escaped
  kCell,     // a table cell: one line, no block starts, breaks become spaces
};

struct InlineOptions {
  InlineMode mode = InlineMode::kBlock;
  bool bold = false;          // every text is written bold (a toggle's summary)
  std::string_view lead;      // plain text before the content (a callout's emoji and a space)
};

std::string writeInline(const Json& content, const InlineOptions& options);

// Text for an image's alt: escaped, on one line, "]" escaped.
std::string writeLabel(std::string_view text);

}  // namespace velmora::documents::markdown
