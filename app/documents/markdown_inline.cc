/*
 * Writes inline content as Markdown in two passes. collect() flattens the nodes into Piece values,
 * moves blanks out of emphasis, drops breaks a paragraph cannot hold and collapses white space;
 * InlineWriter then emits the pieces from left to right. The writer relies on that preparation,
 * because it judges a delimiter by the output written so far and by the first character the
 * following piece will write. TextState carries the line-start and link-label state from piece to
 * piece. writeLabel skips both passes and uses just the escaping.
 */
#include "app/documents/markdown_inline.h"

#include <cstdint>
#include <vector>

#include "app/documents/document_model.h"
#include "app/documents/markdown_escape.h"
#include "app/documents/text_util.h"

namespace velmora::documents::markdown {

namespace {

constexpr uint8_t kCode = 1;
constexpr uint8_t kBold = 2;
constexpr uint8_t kItalic = 4;
constexpr uint8_t kStrike = 8;
// The marks whose delimiters are subject to the flanking rules. kCode is left out because
// backticks pair up without them.
constexpr uint8_t kEmphasis = kBold | kItalic | kStrike;

// White space the reader collapses; emphasis may not begin or end with it.
bool isReaderSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A run of text with one set of marks and one link target, or a hard break, for which the other
// fields stay at their defaults.
struct Piece {
  bool hardBreak = false;
  std::string text;
  uint8_t marks = 0;
  std::string href;  // non-empty: the text is a link
};

bool joins(const Piece& a, const Piece& b) {
  return !a.hardBreak && !b.hardBreak && a.marks == b.marks && a.href == b.href;
}

// Drops empty text and merges equal neighbours. Two bold nodes "a" and "b" thus become "**ab**";
// written one by one, their delimiters would touch and not pair up as meant.
void push(std::vector<Piece>& pieces, Piece p) {
  if (!p.hardBreak && p.text.empty()) return;
  if (!pieces.empty() && joins(pieces.back(), p)) {
    pieces.back().text += p.text;
  } else {
    pieces.push_back(std::move(p));
  }
}

std::vector<Piece> collect(const Json& content, const InlineOptions& options) {
  std::vector<Piece> pieces;
  const uint8_t extra = options.bold ? kBold : 0;
  // The lead gets no marks, even when options.bold makes the text after it bold.
  if (!options.lead.empty()) push(pieces, Piece{false, readerText(options.lead), 0, {}});
  for (const Json& node : content) {
    std::string_view type = nodeType(node);
    Piece p;
    if (type == "text") {
      if (findMark(node, "code")) p.marks |= kCode;
      if (findMark(node, "bold")) p.marks |= kBold;
      if (findMark(node, "italic")) p.marks |= kItalic;
      if (findMark(node, "strike")) p.marks |= kStrike;
      p.marks |= extra;
      // linkTarget gives "" for a target the reader would refuse, and an empty href means no link,
      // so the text survives as plain text.
      if (const Json* link = findMark(node, "link")) p.href = linkTarget(attrString(markAttr(*link, "href")));
      p.text = readerText(nodeText(node));
    } else if (type == "hardBreak") {
      if (options.mode == InlineMode::kCell) {
        // The space takes the marks in `extra`, so in a bold cell it can merge with bold text on
        // either side.
        p.text = " ";
        p.marks = extra;
      } else {
        p.hardBreak = true;
      }
    } else if (type == "taskMention") {
      const Json& label = nodeAttr(node, "label");
      p.text = readerText("@" + (label.is_string() ? label.get<std::string>() : std::string("task")));
      p.marks = extra;
    } else {
      continue;
    }
    push(pieces, std::move(p));
  }
  // Blanks at the edges of emphasis go outside it.
  {
    std::vector<Piece> split;
    split.reserve(pieces.size());
    for (Piece& p : pieces) {
      // Code keeps its blanks here even when it is also bold: the emphasis delimiter will stand
      // beside a backtick, not beside the blank.
      if (p.hardBreak || (p.marks & kEmphasis) == 0 || (p.marks & kCode) != 0) {
        push(split, std::move(p));
        continue;
      }
      // For bold " a b " this gives b = 1 and e = 4: a plain " ", bold "a b", a plain " ". Text of
      // blanks alone goes wholly into `lead`, and push() drops the two empty pieces. The href
      // stays on all three, so a link is not cut short.
      size_t b = 0;
      size_t e = p.text.size();
      while (b < e && isReaderSpace(p.text[b])) ++b;
      while (e > b && isReaderSpace(p.text[e - 1])) --e;
      Piece lead{false, p.text.substr(0, b), static_cast<uint8_t>(p.marks & ~kEmphasis), p.href};
      Piece tail{false, p.text.substr(e), static_cast<uint8_t>(p.marks & ~kEmphasis), p.href};
      p.text = p.text.substr(b, e - b);
      push(split, std::move(lead));
      push(split, std::move(p));
      push(split, std::move(tail));
    }
    pieces = std::move(split);
  }
  // Breaks before the first text and after the last one cannot be written.
  if (options.mode == InlineMode::kBlock) {
    auto hasText = [](const Piece& p) {
      if (p.hardBreak) return false;
      for (char c : p.text) {
        if (!isReaderSpace(c)) return true;
      }
      return false;
    };
    // The pieces in [first, last) reach from the first to the last one with visible text. Without
    // any such text the range is empty and every break goes. Blank text outside the range is kept
    // here and removed by the next pass.
    size_t first = 0;
    while (first < pieces.size() && !hasText(pieces[first])) ++first;
    size_t last = pieces.size();
    while (last > first && !hasText(pieces[last - 1])) --last;
    std::vector<Piece> kept;
    kept.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].hardBreak && (i < first || i >= last)) continue;
      kept.push_back(std::move(pieces[i]));
    }
    pieces = std::move(kept);
  }
  // White space as the reader leaves it: a run is one space, none at the
  // start, after a break or at the end. Writing it that way keeps the output
  // the same for a document and for the document it reads back as.
  std::vector<Piece> out;
  out.reserve(pieces.size());
  // Both flags live across pieces, so a plain "a " followed by a bold " b" yields one space, not
  // two. Starting with lineStart set drops leading blanks.
  bool lineStart = true;
  bool lastWasSpace = false;
  for (Piece& p : pieces) {
    if (p.hardBreak) {
      // A blank before a break goes with it.
      if (!out.empty() && !out.back().hardBreak && (out.back().marks & kCode) == 0 &&
          !out.back().text.empty() && out.back().text.back() == ' ') {
        // One pop is enough, since runs have already been collapsed to a single space. A piece
        // that held just this space must go too, or the writer would get an empty piece.
        out.back().text.pop_back();
        if (out.back().text.empty()) out.pop_back();
      }
      lineStart = true;
      lastWasSpace = false;
      push(out, std::move(p));
      continue;
    }
    std::string text;
    text.reserve(p.text.size());
    for (char c : p.text) {
      if (isReaderSpace(c)) {
        if (lineStart || lastWasSpace) continue;
        text += ' ';
        lastWasSpace = true;
      } else {
        text += c;
        lineStart = false;
        lastWasSpace = false;
      }
    }
    p.text = std::move(text);
    push(out, std::move(p));
  }
  if (!out.empty() && !out.back().hardBreak) {
    std::string& text = out.back().text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) out.pop_back();
  }
  return out;
}

std::string_view emphasisStars(uint8_t marks) {
  switch (marks & (kBold | kItalic)) {
    case kBold: return "**";
    case kItalic: return "*";
    case kBold | kItalic: return "***";
    default: return "";
  }
}

// Whether a delimiter run between these two characters can open emphasis. In a**"b"** the first
// run has a letter before it and punctuation after it, so it cannot; after a space it could.
bool leftFlanking(CharClass before, CharClass after) {
  return after != CharClass::kSpace && (after != CharClass::kPunct || before != CharClass::kOther);
}
// The mirror image, for closing: punctuation before the run is accepted if a blank or punctuation
// follows.
bool rightFlanking(CharClass before, CharClass after) {
  return before != CharClass::kSpace && (before != CharClass::kPunct || after != CharClass::kOther);
}

// Serves one write() call, which moves the output away. It keeps a reference to the options, so
// they must outlive it.
class InlineWriter {
 public:
  explicit InlineWriter(const InlineOptions& options) : options_(options) {
    state_.blockRules = options.mode == InlineMode::kBlock;
  }

  std::string write(const std::vector<Piece>& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Piece* next = i + 1 < pieces.size() ? &pieces[i + 1] : nullptr;
      if (pieces[i].hardBreak) {
        writeBreak();
      } else {
        writePiece(pieces[i], next);
      }
    }
    finish();
    return std::move(out_);
  }

 private:
  // The first character a piece writes (its opening delimiter where it has one).
  char firstChar(const Piece* p) const {
    // The order of these tests must match the nesting in writePiece and chooseDelimiters: link
    // bracket outermost, then "~~", then stars, then backticks. Plain text that starts with a
    // delimiter character will be escaped, so its first character is a backslash.
    if (p == nullptr) return 0;
    if (p->hardBreak) return options_.mode == InlineMode::kHeading ? '<' : ' ';
    if (!p->href.empty()) return '[';
    if ((p->marks & kStrike) != 0) return '~';
    if ((p->marks & (kBold | kItalic)) != 0) return '*';
    if ((p->marks & kCode) != 0) return '`';
    char c = p->text.empty() ? 0 : p->text[0];
    return c == '*' || c == '~' || c == '_' || c == '`' ? '\\' : c;
  }

  CharClass firstClass(const Piece* p) const {
    char c = firstChar(p);
    if (c == 0) return CharClass::kSpace;
    // A character other than the text's own first one is a delimiter or a backslash, hence
    // punctuation, or the space of a break. Otherwise the whole code point is classified, as one
    // byte of a multi-byte character would not do.
    if (p->text.empty() || c != p->text[0]) return c == ' ' ? CharClass::kSpace : CharClass::kPunct;
    return classifyAt(p->text, 0);
  }

  void writeBreak() {
    switch (options_.mode) {
      case InlineMode::kHeading:
        out_ += "<br>";
        state_.lineStart = false;
        return;
      case InlineMode::kCell:
        out_ += ' ';
        return;
      case InlineMode::kBlock:
        while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\t')) out_.pop_back();
        // Right after another break the two spaces would stand on an empty line.
        out_ += state_.lineStart ? "\\\n" : "  \n";
        // The next text is checked for block starts again, for example a "#" right after the
        // break.
        state_.lineStart = true;
        return;
    }
  }

  void writePiece(const Piece& p, const Piece* next) {
    const bool link = !p.href.empty();
    if (link) {
      out_ += '[';
      state_.lineStart = false;
      state_.inLabel = true;
    }
    // Emphasis is written inside the link's brackets, so its closing run meets "]" and not the
    // next piece.
    const char after = link ? ']' : firstChar(next);
    const CharClass afterClass = link ? CharClass::kPunct : firstClass(next);
    const uint8_t emphasis = p.marks & kEmphasis;
    std::string open;
    std::string close;
    if (emphasis != 0) chooseDelimiters(p, after, afterClass, open, close);
    out_ += open;
    if (!open.empty()) state_.lineStart = false;
    if ((p.marks & kCode) != 0) {
      out_ += codeSpan(p.text);
      state_.lineStart = false;
    } else {
      // The escaping must know what really follows the text: the closing delimiter if there is
      // one, else the next piece or "]".
      char textNext = !close.empty() ? close[0] : after;
      appendEscapedText(out_, p.text, state_, textNext);
    }
    out_ += close;
    if (link) {
      state_.inLabel = false;
      out_ += "](";
      out_ += linkDestination(p.href);
      out_ += ')';
    }
  }

  // Markdown delimiters when they read back around this text, else HTML tags.
  void chooseDelimiters(const Piece& p, char after, CharClass afterClass, std::string& open, std::string& close) {
    const bool strike = (p.marks & kStrike) != 0;
    const std::string_view stars = emphasisStars(p.marks);
    const bool code = (p.marks & kCode) != 0;
    const char prev = state_.lineStart || out_.empty() ? 0 : out_.back();
    const CharClass before = prev == 0 ? CharClass::kSpace : classifyBefore(out_, out_.size());
    const CharClass first = code ? CharClass::kPunct : classifyAt(p.text, 0);
    const CharClass last = code ? CharClass::kPunct : classifyBefore(p.text, p.text.size());
    // A run right beside another emphasis run ("**a**~~b~~") does not always
    // pair up as intended; HTML tags there.
    auto delimiter = [](char c) { return c == '*' || c == '~'; };
    // With bold "a" before struck "b", `after` is "~" and "a" becomes <strong>a</strong>; "b" then
    // follows ">" and can use "~~".
    bool ok = !p.text.empty() && !delimiter(prev) && !delimiter(after);
    if (strike && !stars.empty()) {
      // With both kinds, "~~" faces the outside and the stars, while the stars face "~~" and the
      // text, so each run is tested with punctuation on its inner or outer side. After a letter
      // the outer run cannot open, and the tags are used.
      ok = ok && leftFlanking(before, CharClass::kPunct) && leftFlanking(CharClass::kPunct, first) &&
           rightFlanking(last, CharClass::kPunct) && rightFlanking(CharClass::kPunct, afterClass);
    } else {
      ok = ok && leftFlanking(before, first) && rightFlanking(last, afterClass);
    }
    if (ok) {
      if (strike) open += "~~";
      open += stars;
      close += stars;
      if (strike) close += "~~";
      return;
    }
    if (strike) open += "<s>";
    if ((p.marks & kItalic) != 0) open += "<em>";
    if ((p.marks & kBold) != 0) open += "<strong>";
    // Closing tags run in reverse order of the opening ones so that they nest.
    if ((p.marks & kBold) != 0) close += "</strong>";
    if ((p.marks & kItalic) != 0) close += "</em>";
    if (strike) close += "</s>";
  }

  void finish() {
    while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\t' || out_.back() == '\n')) out_.pop_back();
    if (options_.mode == InlineMode::kHeading) escapeClosingHashes();
    // A cell is trimmed as a whole; its edges are protected there.
    if (options_.mode != InlineMode::kCell) protectEdgeSpaces(out_);
  }

  // "# a #" would lose its last "#": it reads as a closing sequence.
  void escapeClosingHashes() {
    size_t end = out_.size();
    size_t start = end;
    while (start > 0 && out_[start - 1] == '#') --start;
    if (start == end) return;
    // One backslash before the first "#" is enough: "a ##" becomes "a \##". In "a#" the run
    // follows a letter and is no closing sequence, so it stays.
    if (start == 0 || out_[start - 1] == ' ' || out_[start - 1] == '\t') out_.insert(start, "\\");
  }

  const InlineOptions& options_;
  TextState state_;
  std::string out_;
};

}  // namespace

std::string writeInline(const Json& content, const InlineOptions& options) {
  return InlineWriter(options).write(collect(content, options));
}

std::string writeLabel(std::string_view text) {
  std::string oneLine = readerText(text);
  for (char& c : oneLine) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string out;
  TextState state;
  state.blockRules = false;
  // With lineStart off, blanks at the start of the label are not skipped as they would be at a
  // line start.
  state.lineStart = false;
  state.inLabel = true;
  appendEscapedText(out, oneLine, state, ']');
  return out;
}

}  // namespace velmora::documents::markdown
