// How the editor's schema reads HTML elements: which element becomes which
// node or mark, with which attributes, and which inline styles add or clear
// marks. Used by the HTML reader only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/documents/html_dom.h"
#include "app/documents/schema.h"

namespace velmora::documents::rules {

struct TagRule {
  enum class Kind { kNone, kIgnore, kNode, kMark };
  Kind kind = Kind::kNone;
  schema::NodeType node = schema::NodeType::kParagraph;
  Json attrs;     // node attributes read from the element (kNode)
  Json mark;      // the mark (kMark)
  bool preserveWhitespace = false;  // full white-space preservation (code blocks)
};

// The first rule that matches `el`; kNone when no rule does (its content is
// then read in place), kIgnore for elements whose content is dropped.
TagRule matchTag(const html::Dom& dom, int el);

// Applies the style rules of `el`'s inline style to `marks` (bold, italic,
// strike and underline from font-weight, font-style and text-decoration).
void readStyles(const html::Dom& dom, int el, std::vector<Json>& marks);

// Block-level HTML tags: an unknown one still ends the paragraph around it.
bool isBlockTag(std::string_view tag);

// Whether a link target may become a link: an allowed scheme (http, https,
// ftp, ftps, mailto, tel, callto, sms, cid, xmpp) or a relative reference.
// Control and white-space characters are ignored, as browsers ignore them.
bool isAllowedUri(std::string_view uri);

// A CSS colour as a browser reports it back from an element's style: hex
// forms become rgb()/rgba(), other values are kept (quotes removed).
std::string normalizeCssColor(std::string_view value);

}  // namespace velmora::documents::rules
