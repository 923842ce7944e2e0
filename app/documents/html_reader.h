// Reads HTML into a document the way the editor reads pasted or inserted
// HTML: each element is matched against the schema's parse rules, content
// that does not fit where it stands is wrapped in the nodes that make it fit
// (text directly in a list becomes an item holding a paragraph), required
// content is filled in (an empty quote gets an empty paragraph), white space
// is collapsed outside code blocks, and elements without a rule keep only
// their text. Scripts, styles and other ignored elements contribute nothing.
//
// Pure; never fails: any HTML gives a valid document.
#pragma once

#include <string_view>

#include "app/core/json.h"
#include "app/documents/html_dom.h"

namespace velmora::documents {

Json htmlToDocument(std::string_view html);
// Reads the children of `dom`'s root.
Json domToDocument(const html::Dom& dom);

}  // namespace velmora::documents
