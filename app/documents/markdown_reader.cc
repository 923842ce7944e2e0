/*
 * Reads Markdown into a document or into HTML. Both routes strip the front matter, cap the quote
 * depth, parse with cmark-gfm, correct the syntax tree, render it to HTML and rework the resulting
 * Dom; they differ in whether the Dom is converted to a document or serialized. Raw HTML passes
 * through the renderer, so sanitize() has to run on the Dom before either result is made. Tree
 * corrections must come before rendering, and images must be replaced before attributes are
 * filtered.
 */
#include "app/documents/markdown_reader.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "app/documents/html_reader.h"
#include "app/documents/html_rules.h"

namespace velmora::documents {

namespace {

using html::Dom;

void ensureExtensions() {
  // The parser's extensions are registered on the first conversion only.
  static std::once_flag once;
  // Threads that arrive during the first registration wait for it to finish, so no conversion
  // looks up an extension too early.
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// Quotes nested deeper than the document keeps (the HTML tree unwraps them
// past html::kMaxDomDepth) cost the HTML step time quadratic in their depth;
// markers past that depth are dropped from the line before parsing.
constexpr size_t kMaxQuoteMarkers = html::kMaxDomDepth;

std::string capQuoteDepth(std::string text) {
  std::string out;
  // Everything before `copied` is already in `out` or deliberately dropped. While it is 0 nothing
  // was cut, and the input is returned as it is.
  size_t copied = 0;
  for (size_t line = 0; line < text.size();) {
    size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    size_t markers = 0;
    size_t pos = line;
    size_t cut = std::string::npos;
    while (pos < end && (text[pos] == '>' || text[pos] == ' ' || text[pos] == '\t')) {
      // `cut` is the position just after the last marker that is kept; the scan goes on to find
      // where the surplus ends.
      if (text[pos] == '>' && ++markers == kMaxQuoteMarkers) cut = pos + 1;
      ++pos;
    }
    if (cut != std::string::npos && markers > kMaxQuoteMarkers) {
      out.append(text, copied, cut - copied);
      // The space replaces the surplus markers and blanks. If the limit were 3, "> > > > > x"
      // would become "> > > x". No line feed is touched, so line numbers stay the same.
      out += ' ';
      copied = pos;
    }
    line = end + 1;
  }
  if (copied == 0) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

// A code block's text ends with the line feed before its closing fence; that
// line feed belongs to the fence, not to the code (kept, every write and read
// would add an empty line at the end of the block).
void dropCodeLineEnds(cmark_node* root) {
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (ev != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_CODE_BLOCK) continue;
    const char* literal = cmark_node_get_literal(node);
    std::string_view code = literal == nullptr ? std::string_view() : std::string_view(literal);
    // Exactly one line feed goes, so empty lines at the end of the code survive: "a\n\n" becomes
    // "a\n". The shortened copy is complete before the call replaces the literal that `code`
    // points into.
    if (code.ends_with('\n')) cmark_node_set_literal(node, std::string(code.substr(0, code.size() - 1)).c_str());
  }
  cmark_iter_free(iter);
}

// The parser marks a task item done when "[x]" appears anywhere in its text
// ("- [ ] see [x]" came back done). The box is read again from the item's
// first line instead.
void fixTaskBoxes(cmark_node* root, std::string_view markdown) {
  std::vector<size_t> lineStarts;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (ev != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_ITEM) continue;
    const char* kind = cmark_node_get_type_string(node);
    if (kind == nullptr || std::string_view(kind) != "tasklist") continue;
    // The table of line starts is built at the first task item, so text without tasks does not pay
    // for it.
    if (lineStarts.empty()) {
      lineStarts.push_back(0);
      for (size_t i = 0; i < markdown.size(); ++i) {
        if (markdown[i] == '\n') lineStarts.push_back(i + 1);
      }
    }
    int line = cmark_node_get_start_line(node);
    int column = cmark_node_get_start_column(node);
    if (line < 1 || column < 1 || static_cast<size_t>(line) > lineStarts.size()) continue;
    size_t pos = lineStarts[static_cast<size_t>(line) - 1] + static_cast<size_t>(column) - 1;
    size_t box = markdown.find('[', pos);
    size_t end = markdown.find('\n', pos);
    // Without a bracket on the item's first line the parser's own value stands.
    if (box == std::string_view::npos || box + 2 >= markdown.size() || (end != std::string_view::npos && box > end)) continue;
    char mark = markdown[box + 1];
    cmark_gfm_extensions_set_tasklist_item_checked(node, mark == 'x' || mark == 'X');
  }
  cmark_iter_free(iter);
}

std::string renderGfm(std::string_view markdown) {
  ensureExtensions();
  // CMARK_OPT_UNSAFE lets raw HTML through, which the writer's fallback tags such as <strong> and
  // <s> need. Table alignment is requested as a style attribute because keepsAttribute() keeps
  // "style" but not "align".
  const int options = CMARK_OPT_UNSAFE | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES;
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(options), cmark_parser_free);
  if (!parser) throw std::bad_alloc();
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  // Declared after the parser and so freed before it. The parser must still exist during
  // rendering, which uses its extension list.
  std::unique_ptr<cmark_node, decltype(&cmark_node_free)> root(cmark_parser_finish(parser.get()), cmark_node_free);
  if (!root) throw std::bad_alloc();
  dropCodeLineEnds(root.get());
  fixTaskBoxes(root.get(), markdown);
  char* html = cmark_render_html(root.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
  if (html == nullptr) throw std::bad_alloc();
  std::string out(html);
  // The parser was created with cmark's default allocator, so the rendered string is returned to
  // that same allocator.
  cmark_get_default_mem_allocator()->free(html);
  return out;
}

bool isCheckbox(const Dom& dom, int id) {
  const html::Node& n = dom.node(id);
  if (!n.isElement() || n.tag != "input") return false;
  const std::string* type = dom.attr(id, "type");
  return type != nullptr && html::toLower(*type) == "checkbox";
}

// The item's own checkbox: inside the item, but not inside a nested item.
int ownCheckbox(const Dom& dom, int li) {
  std::vector<int> stack;
  // Children are pushed last to first, so they are popped in document order and the first checkbox
  // in the item is the one found.
  for (int c = dom.node(li).lastChild; c != html::kNoNode; c = dom.node(c).prev) stack.push_back(c);
  while (!stack.empty()) {
    int id = stack.back();
    stack.pop_back();
    if (isCheckbox(dom, id)) return id;
    if (!dom.node(id).isElement() || dom.node(id).tag == "li") continue;
    for (int c = dom.node(id).lastChild; c != html::kNoNode; c = dom.node(c).prev) stack.push_back(c);
  }
  return html::kNoNode;
}

void rewriteTaskLists(Dom& dom, const std::vector<int>& elements) {
  for (int ul : elements) {
    if (dom.node(ul).tag != "ul") continue;
    std::vector<std::pair<int, int>> items;  // li, checkbox
    // Despite its name this says that every item has a checkbox, ticked or not. One item without a
    // box leaves the whole list an ordinary one, which is why the items are collected before
    // anything is changed.
    bool allChecked = true;
    for (int li : dom.elementChildren(ul)) {
      if (dom.node(li).tag != "li") continue;
      int box = ownCheckbox(dom, li);
      if (box == html::kNoNode) {
        allChecked = false;
        break;
      }
      items.emplace_back(li, box);
    }
    if (!allChecked || items.empty()) continue;
    dom.setAttr(ul, "data-type", "taskList");
    for (auto [li, box] : items) {
      dom.setAttr(li, "data-type", "taskItem");
      // The state must be read before the box is removed.
      dom.setAttr(li, "data-checked", dom.hasAttr(box, "checked") ? "true" : "false");
      dom.remove(box);
    }
  }
}

void replaceImages(Dom& dom, const std::vector<int>& elements) {
  for (int img : elements) {
    if (dom.node(img).tag != "img" || dom.node(img).parent == html::kNoNode) continue;
    const std::string* alt = dom.attr(img, "alt");
    const std::string* src = dom.attr(img, "src");
    // An image becomes literal text: one with an empty alt and the source a.png turns into
    // "![image](a.png)".
    std::string text = "![" + (alt == nullptr || alt->empty() ? std::string("image") : *alt) + "](" +
                       (src == nullptr ? std::string() : *src) + ")";
    int parent = dom.node(img).parent;
    int textNode = dom.createText(std::move(text));
    dom.insertBefore(parent, textNode, img);
    dom.remove(img);
  }
}

bool keepsAttribute(std::string_view name) {
  static constexpr std::string_view kRead[] = {"class", "style", "href",     "title", "target", "rel",
                                               "start", "type",  "colspan", "rowspan", "colwidth", "open",
                                               "alt",   "width", "height",  "checked"};
  // This also keeps the data-type and data-checked attributes that rewriteTaskLists has just set.
  if (name.starts_with("data-")) return true;
  for (std::string_view r : kRead) {
    if (r == name) return true;
  }
  return false;
}

void sanitize(Dom& dom, const std::vector<int>& elements) {
  for (int el : elements) {
    html::Node& n = dom.node(el);
    if (!n.isElement()) continue;
    if (n.tag == "script" || n.tag == "style" || n.tag == "title" || n.tag == "noscript" || n.tag == "object" ||
        n.tag == "head" || n.tag == "iframe" || n.tag == "embed" || n.tag == "template") {
      dom.remove(el);
      continue;
    }
    // A link with a disallowed target loses its href but keeps its element, and so its text.
    std::erase_if(n.attrs, [&](const html::Attribute& a) {
      if (!keepsAttribute(a.name)) return true;
      return a.name == "href" && !rules::isAllowedUri(a.value);
    });
  }
}

}  // namespace

std::string stripFrontmatter(std::string_view text) {
  // The byte order mark goes even when there is no front matter; left in place it would hide an
  // opening "---".
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto lineEnd = [&](size_t pos) {  // index of the "\n" ending the line at pos, or npos
    return text.find('\n', pos);
  };
  size_t firstEnd = lineEnd(0);
  if (firstEnd == std::string_view::npos) return std::string(text);
  std::string_view first = text.substr(0, firstEnd);
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (first != "---") return std::string(text);
  // Skip at least one line, then find a line that starts with "---".
  size_t pos = firstEnd + 1;
  // The line after the opening one is not tested as a closing line, so "---\n---\nx" comes back
  // whole.
  size_t secondEnd = lineEnd(pos);
  if (secondEnd == std::string_view::npos) return std::string(text);
  pos = secondEnd + 1;
  // pos may equal the size when the text ends with a line feed; the line is then empty and the
  // loop stops.
  while (pos <= text.size()) {
    size_t end = lineEnd(pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // A prefix is enough, so "----" closes the block too. "---\na: 1\n---\nText" gives "Text".
    if (line.starts_with("---")) {
      return end == std::string_view::npos ? std::string() : std::string(text.substr(end + 1));
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  // Without a closing line the opening "---" is ordinary Markdown, and nothing after it is
  // dropped.
  return std::string(text);
}

void postProcessDom(Dom& dom) {
  std::vector<int> elements = dom.descendants(dom.root());
  rewriteTaskLists(dom, elements);
  // Has to precede sanitize(), which drops "src" because it is not among the kept attributes.
  replaceImages(dom, elements);
  // The elements are listed afresh because the two steps before have removed checkboxes and
  // images.
  sanitize(dom, dom.descendants(dom.root()));
}

std::string postProcessHtml(std::string_view html) {
  Dom dom = Dom::parse(html);
  postProcessDom(dom);
  return dom.innerHtml(dom.root());
}

std::string markdownToPmHtml(std::string_view markdown) {
  // Front matter goes first; the parser would otherwise read its "---" lines as thematic breaks or
  // heading underlines.
  return postProcessHtml(renderGfm(capQuoteDepth(stripFrontmatter(markdown))));
}

Json markdownToDocument(std::string_view markdown) {
  // Goes straight from the Dom to the document, which saves serializing the HTML and parsing it
  // again.
  Dom dom = Dom::parse(renderGfm(capQuoteDepth(stripFrontmatter(markdown))));
  postProcessDom(dom);
  return domToDocument(dom);
}

int countTopLevelElements(std::string_view html) {
  // The HTML is counted as parsed, without the task list, image and attribute steps.
  Dom dom = Dom::parse(html);
  return static_cast<int>(dom.elementChildren(dom.root()).size());
}

}  // namespace velmora::documents
