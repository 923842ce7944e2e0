/*
 * Decides what an HTML element means to a document. matchTag maps one element to a rule: skip it,
 * open a node, add a mark, or nothing special; readStyles separately turns its inline style into
 * changes to the list of active marks. The helpers convert raw attributes into JSON values, mostly
 * giving null for what is absent or unusable, so that malformed markup does not stop the reading.
 * No state is kept between calls; everything comes from the tree and the arguments.
 */
#include "app/documents/html_rules.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "app/core/utf8.h"
#include "app/documents/document_model.h"

namespace velmora::documents::rules {

namespace {

using html::Dom;
using schema::NodeType;

std::optional<std::string> getAttr(const Dom& dom, int el, std::string_view name) {
  const std::string* v = dom.attr(el, name);
  if (v == nullptr) return std::nullopt;
  return *v;
}

// Absent and empty stay distinct: a missing alt gives null, while alt="" gives an empty string.
Json attrOrNull(const Dom& dom, int el, std::string_view name) {
  const std::string* v = dom.attr(el, name);
  return v == nullptr ? Json(nullptr) : Json(*v);
}

// The fallback stands in only for a missing attribute; one that is present but empty keeps its
// empty value.
Json attrOr(const Dom& dom, int el, std::string_view name, std::string_view fallback) {
  const std::string* v = dom.attr(el, name);
  return v == nullptr ? Json(std::string(fallback)) : Json(*v);
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number above zero written only with digits, else null.
Json positiveDigits(const std::string* v) {
  // Nine digits at most is what keeps stol from overflowing even where long has 32 bits, since
  // 999999999 fits. Signs, units and percentages fail the digit test, so "50%" gives null.
  if (v == nullptr || !allDigits(*v) || v->size() > 9) return nullptr;
  long value = std::stol(*v);
  return value > 0 ? Json(value) : Json(nullptr);
}

// JavaScript's parseInt(value, 10); null where it gives NaN.
Json parseIntLike(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f')) ++i;
  bool negative = false;
  // The sign is consumed before start is recorded, so a lone "-" counts as having no digits and
  // gives null. " -7px" gives -7, as reading stops at the first character that is not a digit.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t start = i;
  // Adding up in a double lets a very long run of digits lose precision instead of overflowing an
  // integer.
  double value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
  if (i == start) return nullptr;
  if (negative) value = -value;
  // Up to 2^53 - 1 a double holds whole numbers exactly, so the cast loses nothing and the JSON
  // shows a plain integer. Larger values stay doubles.
  if (value >= -9007199254740991.0 && value <= 9007199254740991.0) return static_cast<int64_t>(value);
  return value;
}

// Sets the full set of cell attributes for both th and td, with null or a default of 1 where the
// markup gives nothing usable, so the keys do not depend on the input.
Json cellAttrs(const Dom& dom, int el) {
  Json attrs = Json::object();
  Json colspan = positiveDigits(dom.attr(el, "colspan"));
  Json rowspan = positiveDigits(dom.attr(el, "rowspan"));
  // A span of "0" or "2x" counts as missing and becomes 1.
  attrs["colspan"] = colspan.is_null() ? Json(1) : colspan;
  attrs["rowspan"] = rowspan.is_null() ? Json(1) : rowspan;
  Json colwidth = nullptr;
  if (const std::string* v = dom.attr(el, "colwidth")) {
    Json widths = Json::array();
    bool ok = !v->empty();
    size_t pos = 0;
    // Allowing pos to equal the size makes a trailing comma yield one more, empty part, which
    // fails the digit test. "100,200" moves pos through 0, 4 and 8 and gives [100, 200]; "100,"
    // gives null.
    while (ok && pos <= v->size()) {
      size_t end = v->find(',', pos);
      if (end == std::string::npos) end = v->size();
      std::string part = v->substr(pos, end - pos);
      // One bad part discards the whole list instead of leaving a gap that would shift the later
      // widths to the wrong columns.
      if (!allDigits(part) || part.size() > 9) {
        ok = false;
        break;
      }
      widths.push_back(std::stol(part));
      pos = end + 1;
    }
    if (ok) colwidth = std::move(widths);
  }
  attrs["colwidth"] = colwidth;
  std::string align = html::toLower(dom.styleValue(el, "text-align"));
  attrs["align"] = align.empty() ? Json(nullptr) : Json(align);
  std::string background = dom.styleValue(el, "background-color");
  attrs["backgroundColor"] = background.empty() ? Json(nullptr) : Json(normalizeCssColor(background));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kBorders = {
      {{"borderTop", "data-bt"}, {"borderRight", "data-br"}, {"borderBottom", "data-bb"}, {"borderLeft", "data-bl"}}};
  for (auto [name, attr] : kBorders) {
    const std::string* v = dom.attr(el, attr);
    // The match is exact and case-sensitive; other values become null.
    bool known = v != nullptr && (*v == "dashed" || *v == "thin" || *v == "thick" || *v == "double");
    attrs[std::string(name)] = known ? Json(*v) : Json(nullptr);
  }
  return attrs;
}

// Takes the language from the classes of the first element child of the pre: class "hljs
// language-cpp" gives "cpp". The first fitting class wins.
std::optional<std::string> codeLanguage(const Dom& dom, int pre) {
  int code = dom.firstElementChild(pre);
  if (code == html::kNoNode) return std::nullopt;
  const std::string* cls = dom.attr(code, "class");
  if (cls == nullptr) return std::nullopt;
  size_t pos = 0;
  while (pos < cls->size()) {
    size_t end = cls->find_first_of(" \t\n\r\f", pos);
    if (end == std::string::npos) end = cls->size();
    std::string_view name = std::string_view(*cls).substr(pos, end - pos);
    // The prefix has 9 characters, so a bare "language-" is passed over and the search goes on.
    // Repeated spaces give empty names, which fail the prefix test.
    if (name.starts_with("language-") && name.size() > 9) return std::string(name.substr(9));
    pos = end + 1;
  }
  return std::nullopt;
}

TagRule node(NodeType type, Json attrs = Json::object()) {
  TagRule r;
  r.kind = TagRule::Kind::kNode;
  r.node = type;
  r.attrs = std::move(attrs);
  return r;
}

TagRule mark(std::string_view type, const Json& attrs = Json::object()) {
  TagRule r;
  r.kind = TagRule::Kind::kMark;
  r.mark = makeMark(type, attrs);
  return r;
}

bool dataTypeIs(const Dom& dom, int el, std::string_view value) {
  const std::string* v = dom.attr(el, "data-type");
  return v != nullptr && *v == value;
}

// Spaces, control characters and other blanks that isAllowedUri leaves out before it looks for a
// scheme, because browsers also drop tabs and line breaks inside a URL.
bool isIgnoredInUri(char32_t cp) {
  return cp <= 0x20 || cp == 0xA0 || cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x2029) || cp == 0x205F ||
         cp == 0x3000;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The reader asks this only for elements without a rule, to decide whether they end the current
// line of text. Tags must come in lower case, as the tree stores them.
bool isBlockTag(std::string_view tag) {
  static constexpr std::string_view kBlockTags[] = {
      "address",  "article",    "aside",  "blockquote", "canvas",  "dd",    "div",   "dl",
      "fieldset", "figcaption", "figure", "footer",     "form",    "h1",    "h2",    "h3",
      "h4",       "h5",         "h6",     "header",     "hgroup",  "hr",    "li",    "noscript",
      "ol",       "output",     "p",      "pre",        "section", "table", "tfoot", "ul"};
  for (std::string_view t : kBlockTags) {
    if (t == tag) return true;
  }
  return false;
}

// Accepts the listed schemes and anything that reads as a relative reference. Only the answer uses
// the cleaned copy; matchTag stores the href as it was written.
bool isAllowedUri(std::string_view uri) {
  std::string cleaned;
  cleaned.reserve(uri.size());
  for (size_t i = 0; i < uri.size();) {
    size_t start = i;
    // decode moves i past the character, so start to i spans its original bytes, which are copied
    // unchanged.
    const char32_t cp = core::utf8::decode(uri, i);
    if (!isIgnoredInUri(cp)) cleaned.append(uri.substr(start, i - start));
  }
  // Besides accepting a blank reference, this guards the access to lower[0] below.
  if (cleaned.empty()) return true;
  std::string lower = html::toLower(cleaned);
  static constexpr std::string_view kSchemes[] = {"http", "https",  "ftp", "ftps", "mailto",
                                                  "tel",  "callto", "sms", "cid",  "xmpp"};
  for (std::string_view scheme : kSchemes) {
    // The colon must follow directly, so "https:" does not pass as "http" but matches its own
    // entry. The size test keeps the index in range.
    if (lower.size() > scheme.size() && lower.starts_with(scheme) && lower[scheme.size()] == ':') return true;
  }
  if (!isAsciiLetter(lower[0])) return true;
  // A leading run of scheme characters that is not followed by ":" is a
  // relative reference; so is one where a digit follows the first letters.
  for (size_t i = 1; i < lower.size(); ++i) {
    char c = lower[i];
    bool schemeChar = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
    if (c >= '0' && c <= '9') return true;
    // "mailbox/a:b" stops at the slash and is accepted as a path, while "foo:bar" stops at the
    // colon and is refused as an unlisted scheme.
    if (!schemeChar) return c != ':';
  }
  return true;
}

// Brings hex colours into the rgb() form that browsers report, so equal colours compare equal as
// strings. Other values, such as names or hex of a wrong length, come back with just quotes and
// outer white space removed.
std::string normalizeCssColor(std::string_view value) {
  std::string v;
  for (char c : value) {
    if (c != '"' && c != '\'') v += c;
  }
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
  size_t b = 0;
  while (b < v.size() && std::isspace(static_cast<unsigned char>(v[b]))) ++b;
  v = v.substr(b);
  if (v.size() > 1 && v[0] == '#') {
    std::string hex = v.substr(1);
    for (char c : hex) {
      if (hexValue(c) < 0) return v;
    }
    int channels[4] = {0, 0, 0, 255};
    if (hex.size() == 3 || hex.size() == 4) {
      // A short digit stands for itself doubled, and 16d + d is 17d: "#1af" gives 17, 170 and 255.
      for (size_t i = 0; i < hex.size(); ++i) channels[i] = hexValue(hex[i]) * 17;
    } else if (hex.size() == 6 || hex.size() == 8) {
      for (size_t i = 0; i < hex.size() / 2; ++i) channels[i] = hexValue(hex[2 * i]) * 16 + hexValue(hex[2 * i + 1]);
    } else {
      return v;
    }
    char buf[64];
    // The number of digits chooses the form, not the alpha value, so "#ffff" becomes "rgba(255,
    // 255, 255, 1)" although it is opaque.
    if (hex.size() == 3 || hex.size() == 6) {
      std::snprintf(buf, sizeof buf, "rgb(%d, %d, %d)", channels[0], channels[1], channels[2]);
    } else {
      // Browsers print the alpha with up to three decimals, trailing zeros dropped.
      double alpha = channels[3] / 255.0;
      // For "#ff000080" the alpha is 128 / 255, printed as "0.502". For 0 and 1 the zeros are cut
      // back to the point, which then goes too, leaving "0" or "1"; the point also stops the loop
      // from emptying the string.
      char a[16];
      std::snprintf(a, sizeof a, "%.3f", alpha);
      std::string as = a;
      while (as.back() == '0') as.pop_back();
      if (as.back() == '.') as.pop_back();
      std::snprintf(buf, sizeof buf, "rgba(%d, %d, %d, %s)", channels[0], channels[1], channels[2], as.c_str());
    }
    return buf;
  }
  return v;
}

// The tests run from top to bottom and the first hit decides, so special forms of a tag are
// checked before its general form. Falling through returns a default rule.
TagRule matchTag(const Dom& dom, int el) {
  const std::string& tag = dom.node(el).tag;
  // Elements whose content never becomes part of a document.
  if (tag == "head" || tag == "noscript" || tag == "object" || tag == "script" || tag == "style" || tag == "title") {
    TagRule r;
    r.kind = TagRule::Kind::kIgnore;
    return r;
  }
  if (tag == "p") return node(NodeType::kParagraph);
  if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
    return node(NodeType::kHeading, Json{{"level", tag[1] - '0'}});
  }
  if (tag == "blockquote") return node(NodeType::kBlockquote);
  if (tag == "ul") return dataTypeIs(dom, el, "taskList") ? node(NodeType::kTaskList) : node(NodeType::kBulletList);
  if (tag == "ol") {
    const std::string* start = dom.attr(el, "start");
    // A missing start means 1, but one without a leading number, such as "x", gives null.
    return node(NodeType::kOrderedList, Json{{"start", start == nullptr ? Json(1) : parseIntLike(*start)},
                                             {"type", attrOrNull(dom, el, "type")}});
  }
  if (tag == "li") {
    if (dataTypeIs(dom, el, "taskItem")) {
      auto checked = getAttr(dom, el, "data-checked");
      return node(NodeType::kTaskItem, Json{{"checked", checked.has_value() && *checked == "true"}});
    }
    return node(NodeType::kListItem);
  }
  if (tag == "pre") {
    auto language = codeLanguage(dom, el);
    TagRule r = node(NodeType::kCodeBlock, Json{{"language", language ? Json(*language) : Json(nullptr)}});
    // The reader passes this flag to enter, which then keeps line breaks and runs of spaces in the
    // block's text.
    r.preserveWhitespace = true;
    return r;
  }
  if (tag == "hr") return node(NodeType::kHorizontalRule);
  if (tag == "br") return node(NodeType::kHardBreak);
  if (tag == "img" && dom.hasAttr(el, "src")) {
    return node(NodeType::kImage, Json{{"src", attrOrNull(dom, el, "src")},
                                       {"alt", attrOrNull(dom, el, "alt")},
                                       {"title", attrOrNull(dom, el, "title")},
                                       {"width", positiveDigits(dom.attr(el, "width"))},
                                       {"height", positiveDigits(dom.attr(el, "height"))}});
  }
  // Only the presence of the attribute counts, as usual for HTML boolean attributes: open="false"
  // is still open.
  if (tag == "details") return node(NodeType::kDetails, Json{{"open", dom.hasAttr(el, "open")}});
  if (tag == "summary") return node(NodeType::kDetailsSummary);
  if (tag == "div") {
    if (dataTypeIs(dom, el, "detailsContent")) return node(NodeType::kDetailsContent);
    if (dataTypeIs(dom, el, "callout")) {
      const std::string* emoji = dom.attr(el, "data-emoji");
      return node(NodeType::kCallout,
                  Json{{"emoji", emoji == nullptr || emoji->empty() ? std::string("\xF0\x9F\x92\xA1") : *emoji}});
    }
    return {};
  }
  if (tag == "table") return node(NodeType::kTable);
  if (tag == "tr") return node(NodeType::kTableRow);
  if (tag == "th") return node(NodeType::kTableHeader, cellAttrs(dom, el));
  if (tag == "td") return node(NodeType::kTableCell, cellAttrs(dom, el));
  if (tag == "span") {
    // Tested before style, so a mention that also carries inline styling stays a mention and does
    // not become a text style.
    if (dom.hasAttr(el, "data-task-mention")) {
      return node(NodeType::kTaskMention,
                  Json{{"taskId", attrOrNull(dom, el, "data-task-id")}, {"label", attrOrNull(dom, el, "data-label")}});
    }
    if (dom.hasAttr(el, "style")) {
      std::string color = dom.styleValue(el, "color");
      return mark("textStyle", Json{{"color", color.empty() ? Json(nullptr) : Json(normalizeCssColor(color))}});
    }
    return {};
  }
  if (tag == "mark") {
    if (dom.hasAttr(el, "data-task-id") || dom.hasClass(el, "task-highlight")) {
      return mark("taskHighlight", Json{{"taskId", attrOrNull(dom, el, "data-task-id")},
                                        {"markId", attrOrNull(dom, el, "data-mark-id")}});
    }
    const std::string* dataColor = dom.attr(el, "data-color");
    // A data-color that is not empty wins and is kept as written; only the colour from the style
    // is normalised.
    std::string color = dataColor != nullptr && !dataColor->empty()
                            ? *dataColor
                            : normalizeCssColor(dom.styleValue(el, "background-color"));
    return mark("highlight", Json{{"color", color.empty() ? Json(nullptr) : Json(color)}});
  }
  if (tag == "a") {
    const std::string* href = dom.attr(el, "href");
    // A refused link yields no mark, but its text is still read by the caller.
    if (href == nullptr || href->empty() || !isAllowedUri(*href)) return {};
    return mark("link", Json{{"href", *href},
                             {"target", attrOr(dom, el, "target", "_blank")},
                             {"rel", attrOr(dom, el, "rel", "noopener noreferrer")},
                             {"class", attrOr(dom, el, "class", "editor-link")},
                             {"title", attrOrNull(dom, el, "title")}});
  }
  if (tag == "strong") return mark("bold");
  // A b set to normal weight is not meant as bold, so it gets no mark; the i case below works the
  // same way.
  if (tag == "b") return html::toLower(dom.styleValue(el, "font-weight")) == "normal" ? TagRule{} : mark("bold");
  if (tag == "em") return mark("italic");
  if (tag == "i") return html::toLower(dom.styleValue(el, "font-style")) == "normal" ? TagRule{} : mark("italic");
  if (tag == "s" || tag == "del" || tag == "strike") return mark("strike");
  if (tag == "code") return mark("code");
  if (tag == "u") return mark("underline");
  return {};
}

// The caller passes a copy of the marks inherited from the ancestors and adds the element's own
// mark afterwards. Declarations apply in written order, so "font-style: italic; font-style:
// normal" ends without italic.
void readStyles(const Dom& dom, int el, std::vector<Json>& marks) {
  const std::string* style = dom.attr(el, "style");
  if (style == nullptr) return;
  auto drop = [&marks](std::string_view type) {
    std::erase_if(marks, [type](const Json& m) { return nodeType(m) == type; });
  };
  for (auto& [prop, raw] : html::parseStyle(*style)) {
    // parseStyle lower-cases only the property, so the value is lowered here before it is
    // compared.
    std::string value = html::toLower(raw);
    if (prop == "font-weight") {
      if (value == "400") {
        drop("bold");
      } else if (value == "bold" || value == "bolder" ||
                 (value.size() >= 3 && value[0] >= '5' && value[0] <= '9' && allDigits(value))) {
        marks.push_back(makeMark("bold"));
      }
    } else if (prop == "font-style") {
      if (value == "normal") {
        drop("italic");
      } else if (value == "italic") {
        marks.push_back(makeMark("italic"));
      }
    } else if (prop == "text-decoration" || prop == "text-decoration-line") {
      // Two separate tests, because one value can name both lines: "underline line-through" adds
      // both marks.
      if (value.find("line-through") != std::string::npos) marks.push_back(makeMark("strike"));
      if (value.find("underline") != std::string::npos) marks.push_back(makeMark("underline"));
    }
  }
}

}  // namespace velmora::documents::rules
