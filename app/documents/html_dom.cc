/*
 * Parses HTML with Gumbo, copies the body into a tree of its own, and offers reading, editing and
 * serialising on that tree. Nodes live in one vector and refer to each other by index, with
 * kNoNode for a missing link; removing a node keeps its slot, so indices stay valid. New nodes
 * start detached and are linked by appendChild or insertBefore. The copy and the later walks use
 * loops in place of recursion, so deep markup does not use up the call stack.
 */
#include "app/documents/html_dom.h"

#include <gumbo.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace velmora::documents::html {

namespace {

// Gumbo frees its tree with one recursive call per level. A tree deeper
// than the thread's stack allows is freed on a thread with a stack sized for it.
void destroyOutput(GumboOutput* output, const GumboOptions* options, size_t depth) {
  if (depth < 2048) {
    gumbo_destroy_output(options, output);
    return;
  }
  // Stays alive while the thread uses it, because the join below waits before this frame ends.
  struct Job {
    GumboOutput* output;
    const GumboOptions* options;
  } job{output, options};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Asks for 256 bytes per level on top of 1 MiB, so depth 10000 requests 2560000 + 1048576 =
  // 3608576 bytes.
  pthread_attr_setstacksize(&attr, depth * 256 + (1u << 20));
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    gumbo_destroy_output(j->options, j->output);
    return nullptr;
  };
  // Without a thread the tree is left allocated: a leak is better than a crash.
  if (pthread_create(&thread, &attr, run, &job) == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string tagName(const GumboElement& el) {
  if (el.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(el.tag);
  // A copy, because the Gumbo call narrows the piece in place from the whole tag to its name. It
  // points into the parsed input, which must still exist.
  GumboStringPiece piece = el.original_tag;
  gumbo_tag_from_original_text(&piece);
  return toLower(std::string_view(piece.data, piece.length));
}

bool isVoid(std::string_view tag) {
  static constexpr std::string_view kVoid[] = {"area", "base", "basefont", "bgsound", "br",    "col",
                                               "embed", "frame", "hr",      "img",     "input", "keygen",
                                               "link", "meta",  "param",   "source",  "track", "wbr"};
  for (std::string_view v : kVoid) {
    if (v == tag) return true;
  }
  return false;
}

// HTML parsing does not decode entities inside these elements, so escaping their text on output
// would change it on the next parse.
bool isRawText(std::string_view tag) {
  static constexpr std::string_view kRaw[] = {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext"};
  for (std::string_view v : kRaw) {
    if (v == tag) return true;
  }
  return false;
}

// Angle brackets are replaced in text alone and double quotes in attribute values alone;
// ampersands and no-break spaces are replaced in both.
void escapeInto(std::string& out, std::string_view text, bool attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<':
        if (attribute) out += c; else out += "&lt;";
        break;
      case '>':
        if (attribute) out += c; else out += "&gt;";
        break;
      case '"':
        if (attribute) out += "&quot;"; else out += c;
        break;
      default:
        // A no-break space is the two UTF-8 bytes C2 A0. The bounds test comes first, so a lone C2
        // at the end is copied as it is.
        if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xA0) {
          out += "&nbsp;";
          ++i;
        } else {
          out += c;
        }
    }
  }
}

std::string_view trimView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r' || s[b] == '\f')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r' || s[e - 1] == '\f'))
    --e;
  return s.substr(b, e - b);
}

}  // namespace

// Changes ASCII letters alone, so the bytes of other UTF-8 characters pass through whatever the
// locale.
std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parseStyle(std::string_view style) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  // pos may equal the size, as after a trailing semicolon; that gives an empty declaration, which
  // is skipped, and then pos moves past the end.
  while (pos <= style.size()) {
    size_t end = style.find(';', pos);
    if (end == std::string_view::npos) end = style.size();
    std::string_view decl = style.substr(pos, end - pos);
    // The first colon separates, so a value may hold more of them: background:url(data:x) gives
    // background and url(data:x).
    size_t colon = decl.find(':');
    if (colon != std::string_view::npos) {
      std::string_view prop = trimView(decl.substr(0, colon));
      std::string_view value = trimView(decl.substr(colon + 1));
      if (!prop.empty() && !value.empty()) out.emplace_back(toLower(prop), std::string(value));
    }
    pos = end + 1;
  }
  return out;
}

Dom::Dom() {
  Node root;
  root.kind = Node::Kind::kRoot;
  nodes_.push_back(std::move(root));
}

// The body element itself is left out, so its children hang directly from the root.
Dom Dom::parse(std::string_view html) {
  Dom dom;
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());

  // Find the body element.
  const GumboNode* body = nullptr;
  const GumboNode* htmlRoot = output->root;
  if (htmlRoot != nullptr && htmlRoot->type == GUMBO_NODE_ELEMENT) {
    const GumboVector& kids = htmlRoot->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
      const auto* kid = static_cast<const GumboNode*>(kids.data[i]);
      if (kid->type == GUMBO_NODE_ELEMENT && kid->v.element.tag == GUMBO_TAG_BODY) body = kid;
    }
  }
  // A frameset page has no body and yields a tree with just the root.
  if (body == nullptr) {
    destroyOutput(output, &options, 0);
    return dom;
  }
  // About one node per seven bytes of markup: reserving up front spares the
  // node vector its repeated moves.
  dom.nodes_.reserve(html.size() / 8 + 16);

  struct Frame {
    const GumboNode* node;
    unsigned nextChild;
    int target;  // where the children go
    int depth;
  };
  std::vector<Frame> stack;
  stack.push_back({body, 0, dom.root(), 0});
  size_t deepest = 0;
  while (!stack.empty()) {
    deepest = std::max(deepest, stack.size());
    Frame& frame = stack.back();
    const GumboVector& kids = frame.node->v.element.children;
    // A template element is kept, but its contents are not walked, so it ends up empty.
    if (frame.node->type == GUMBO_NODE_TEMPLATE || frame.nextChild >= kids.length) {
      stack.pop_back();
      continue;
    }
    const auto* kid = static_cast<const GumboNode*>(kids.data[frame.nextChild++]);
    // Copied out because a push_back onto the stack can move its storage and leave frame dangling.
    int target = frame.target;
    int depth = frame.depth;
    switch (kid->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE: {
        int last = dom.node(target).lastChild;
        if (last != kNoNode && dom.node(last).isText()) {
          dom.node(last).text += kid->v.text.text;  // unwrapped elements can leave two texts side by side
        } else {
          dom.appendChild(target, dom.createText(kid->v.text.text));
        }
        break;
      }
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        // At the limit the element is not created, but its frame keeps the same target and depth,
        // so the text below it joins the deepest element that was kept.
        if (depth >= kMaxDomDepth) {
          stack.push_back({kid, 0, target, depth});
          break;
        }
        // Creating a node can move the vector, so nodes are fetched again by index afterwards and
        // no reference is held across the call.
        int el = dom.createElement(tagName(kid->v.element));
        const GumboVector& attrs = kid->v.element.attributes;
        for (unsigned a = 0; a < attrs.length; ++a) {
          const auto* attr = static_cast<const GumboAttribute*>(attrs.data[a]);
          dom.node(el).attrs.push_back({toLower(attr->name), attr->value});
        }
        dom.appendChild(target, el);
        stack.push_back({kid, 0, el, depth + 1});
        break;
      }
      default:
        break;  // comments and documents
    }
  }
  destroyOutput(output, &options, deepest + 8);
  return dom;
}

int Dom::createElement(std::string tag) {
  Node n;
  n.kind = Node::Kind::kElement;
  n.tag = std::move(tag);
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size() - 1);
}

int Dom::createText(std::string text) {
  Node n;
  n.kind = Node::Kind::kText;
  n.text = std::move(text);
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size() - 1);
}

// The child must be detached, because its old links are overwritten without being repaired; call
// remove first to move a node.
void Dom::appendChild(int parent, int child) {
  Node& p = node(parent);
  Node& c = node(child);
  c.parent = parent;
  c.prev = p.lastChild;
  c.next = kNoNode;
  if (p.lastChild != kNoNode) {
    node(p.lastChild).next = child;
  } else {
    p.firstChild = child;
  }
  p.lastChild = child;
}

void Dom::insertBefore(int parent, int child, int ref) {
  if (ref == kNoNode) {
    appendChild(parent, child);
    return;
  }
  Node& c = node(child);
  c.parent = parent;
  c.next = ref;
  // Read before ref's own prev is overwritten below. Inserting B before C in the list A, C links A
  // with B and then B with C.
  c.prev = node(ref).prev;
  if (c.prev != kNoNode) {
    node(c.prev).next = child;
  } else {
    node(parent).firstChild = child;
  }
  node(ref).prev = child;
}

// Unlinks the node with its subtree intact, so it can be linked in again elsewhere. The root and
// detached nodes have no parent and are left as they are.
void Dom::remove(int id) {
  Node& n = node(id);
  if (n.parent == kNoNode) return;
  Node& p = node(n.parent);
  if (n.prev != kNoNode) node(n.prev).next = n.next; else p.firstChild = n.next;
  if (n.next != kNoNode) node(n.next).prev = n.prev; else p.lastChild = n.prev;
  n.parent = n.prev = n.next = kNoNode;
}

// Names are compared exactly, and parse stores them in lower case. The pointer leads into the
// node's attribute list, so setAttr or removeAttr on that node can invalidate it.
const std::string* Dom::attr(int id, std::string_view name) const {
  for (const Attribute& a : node(id).attrs) {
    if (a.name == name) return &a.value;
  }
  return nullptr;
}

void Dom::setAttr(int id, std::string_view name, std::string value) {
  for (Attribute& a : node(id).attrs) {
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  }
  node(id).attrs.push_back({std::string(name), std::move(value)});
}

void Dom::removeAttr(int id, std::string_view name) {
  auto& attrs = node(id).attrs;
  for (auto it = attrs.begin(); it != attrs.end(); ++it) {
    if (it->name == name) {
      attrs.erase(it);
      return;
    }
  }
}

// Matches whole words, case included: the value "task done" has the class done but not tas.
bool Dom::hasClass(int id, std::string_view cls) const {
  const std::string* value = attr(id, "class");
  if (value == nullptr) return false;
  std::string_view v = *value;
  size_t pos = 0;
  while (pos < v.size()) {
    while (pos < v.size() && (v[pos] == ' ' || v[pos] == '\t' || v[pos] == '\n' || v[pos] == '\r' || v[pos] == '\f'))
      ++pos;
    size_t end = pos;
    while (end < v.size() && !(v[end] == ' ' || v[end] == '\t' || v[end] == '\n' || v[end] == '\r' || v[end] == '\f'))
      ++end;
    // The length test keeps trailing whitespace from matching an empty cls.
    if (end > pos && v.substr(pos, end - pos) == cls) return true;
    pos = end;
  }
  return false;
}

// The property must be given in lower case, as parseStyle lowers the names. An empty result means
// no such declaration, since empty values are left out there.
std::string Dom::styleValue(int id, std::string_view property) const {
  const std::string* style = attr(id, "style");
  if (style == nullptr) return {};
  std::string found;
  for (auto& [prop, value] : parseStyle(*style)) {
    if (prop == property) found = value;  // the last declaration wins
  }
  return found;
}

std::vector<int> Dom::elementChildren(int id) const {
  std::vector<int> out;
  for (int c = node(id).firstChild; c != kNoNode; c = node(c).next) {
    if (node(c).isElement()) out.push_back(c);
  }
  return out;
}

int Dom::firstElementChild(int id) const {
  for (int c = node(id).firstChild; c != kNoNode; c = node(c).next) {
    if (node(c).isElement()) return c;
  }
  return kNoNode;
}

// The result begins with id itself and is a snapshot, so the tree can be edited while looping over
// it.
std::vector<int> Dom::descendants(int id) const {
  std::vector<int> out;
  out.push_back(id);
  // Pre-order without recursion: follow first children, then next siblings,
  // climbing back towards `id`.
  int cur = node(id).firstChild;
  while (cur != kNoNode) {
    out.push_back(cur);
    if (node(cur).firstChild != kNoNode) {
      cur = node(cur).firstChild;
      continue;
    }
    while (cur != kNoNode && cur != id && node(cur).next == kNoNode) cur = node(cur).parent;
    // Back at id the subtree is done; taking its next sibling would leave the subtree.
    if (cur == kNoNode || cur == id) break;
    cur = node(cur).next;
  }
  return out;
}

// Uses the same walk as descendants, writing start tags on the way down and end tags on the way
// up. With x inside b inside p, climbing from x closes b and then, if b has no next sibling, p.
std::string Dom::innerHtml(int id) const {
  std::string out;
  int cur = node(id).firstChild;
  while (cur != kNoNode) {
    const Node& n = node(cur);
    bool descend = false;
    if (n.isText()) {
      const Node& parent = node(n.parent);
      if (parent.isElement() && isRawText(parent.tag)) {
        out += n.text;
      } else {
        escapeInto(out, n.text, false);
      }
    } else if (n.isElement()) {
      out += '<';
      out += n.tag;
      for (const Attribute& a : n.attrs) {
        out += ' ';
        out += a.name;
        out += "=\"";
        escapeInto(out, a.value, true);
        out += '"';
      }
      out += '>';
      if (!isVoid(n.tag)) {
        // With children the end tag is left to the climb below; an empty element is closed at
        // once.
        if (n.firstChild != kNoNode) {
          descend = true;
        } else {
          out += "</" + n.tag + ">";
        }
      }
    }
    if (descend) {
      cur = n.firstChild;
      continue;
    }
    // Close finished elements while climbing.
    while (cur != kNoNode && cur != id && node(cur).next == kNoNode) {
      cur = node(cur).parent;
      // id is not closed, because its start tag was not written either.
      if (cur != id && cur != kNoNode) out += "</" + node(cur).tag + ">";
    }
    if (cur == kNoNode || cur == id) break;
    cur = node(cur).next;
  }
  return out;
}

}  // namespace velmora::documents::html
