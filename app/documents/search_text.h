// Plain text of a document as search sees it, and the headings the palette can
// jump to. Both read the stored JSON form leniently: anything that is not the
// expected shape is skipped, never an error. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"

namespace velmora::documents {

// The text of every text node in document order; each node that has children
// adds one space after them, then runs of white space collapse to one space and
// the result is trimmed. Adjacent text nodes join without a space. A null or
// malformed document gives "". Deeply nested documents do not recurse.
std::string documentPlainText(const Json& document);

struct HeadingRef {
  std::string text;  // collapsed and trimmed, never empty
  int level = 1;     // the node's level, 1 when missing or not a number
  int occurrence = 0;  // index among the kept headings, in document order
};

// Every `heading` with non-empty text, depth first; headings nested in a
// heading are not visited.
std::vector<HeadingRef> collectHeadings(const Json& document);

// Both of the above from one walk of the document, for the index build.
struct DocumentSearchText {
  std::string plainText;
  std::vector<HeadingRef> headings;
};
DocumentSearchText scanDocumentText(const Json& document);

// White space as the page's script sees it (the \s class, the same set that
// store::trimText trims): what collapses in the functions above and what
// separates words for matching.
bool isSearchSpace(char32_t c);

// Runs of white space replaced by one space, then trimmed.
std::string collapseSearchSpace(std::string_view text);

}  // namespace velmora::documents
