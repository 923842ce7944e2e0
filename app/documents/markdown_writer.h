// The program's own Markdown writer. Keeps structure and the common inline
// styles; drops task highlights, colours, underline and picture data (an
// image becomes its alt text with an empty target). Text is escaped only
// where the reader would otherwise take it for syntax, so that reading the
// output gives the document back up to what the format cannot carry (the
// list is kept with the round-trip tests, tests/documents/markdown_normal_form.h).
//
// Output: lines separated by "\n", ending with exactly one "\n", never more
// than one blank line in a row. Pure; never fails: unknown node types and
// missing fields are skipped or take their defaults.
#pragma once

#include <string>

#include "app/core/json.h"

namespace velmora::documents {

std::string documentToMarkdown(const Json& doc);

}  // namespace velmora::documents
