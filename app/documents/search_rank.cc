// searchIndex: the per-keystroke scan, the text-hit snippets and the ordering
// within groups.
//
// The scan allocates nothing per matching entry: it keeps the score, the
// label's length and (for text hits) the snippet's window, and holds only the
// best `limit` hits of each kind in a heap. Labels are compared, and ranges
// and snippets built, only for those.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <map>
#include <memory>

#include "app/documents/search_index.h"
#include "app/documents/search_text.h"

namespace velmora::documents {
namespace {

// The part of a text entry's haystack that its snippet shows.
struct SnippetWindow {
  size_t begin = 0;  // bytes
  size_t end = 0;
  int32_t start16 = 0;  // UTF-16 units
  int32_t end16 = 0;
  bool leading = false;   // an ellipsis before
  bool trailing = false;  // and after
  int32_t labelLength() const { return end16 - start16 + leading + trailing; }
};

struct Candidate {
  int32_t part = 0;  // which index of those searched together
  int32_t entry = 0;
  int score = 0;
  int32_t labelLength = 0;  // UTF-16 units
  SnippetWindow window;     // text hits
};

bool isContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }
int32_t widthOfLead(char lead) { return static_cast<uint8_t>(lead) >= 0xF0 ? 2 : 1; }

// Up to kSnippetContextBefore units before the first range and
// kSnippetContextAfter after it. A character that does not fit whole stays
// out, so no surrogate pair is split. Reads the folded text, whose byte
// layout is the original's, because the scan has it in cache.
SnippetWindow snippetWindow(std::string_view text, const MatchSummary& match) {
  SnippetWindow w;
  w.begin = match.firstByteStart;
  int32_t before = 0;
  while (w.begin > 0) {
    size_t prev = w.begin - 1;
    while (prev > 0 && isContinuation(text[prev])) --prev;
    const int32_t width = widthOfLead(text[prev]);
    if (before + width > kSnippetContextBefore) break;
    before += width;
    w.begin = prev;
  }
  w.end = match.firstByteEnd;
  int32_t after = 0;
  while (w.end < text.size()) {
    const int32_t width = widthOfLead(text[w.end]);
    if (after + width > kSnippetContextAfter) break;
    after += width;
    ++w.end;
    while (w.end < text.size() && isContinuation(text[w.end])) ++w.end;
  }
  w.start16 = match.first.start - before;
  w.end16 = match.first.end + after;
  w.leading = w.begin > 0;
  w.trailing = w.end < text.size();
  return w;
}

std::string snippetLabel(const std::string& text, const SnippetWindow& w) {
  std::string label;
  label.reserve(w.end - w.begin + 2 * kSnippetEllipsis.size());
  if (w.leading) label += kSnippetEllipsis;
  label.append(text, w.begin, w.end - w.begin);
  if (w.trailing) label += kSnippetEllipsis;
  return label;
}

// Collators are costly to open and the palette asks for one per keystroke; a
// few locales are kept per thread. Null when ICU cannot open one.
const icu::Collator* collatorFor(std::string_view locale) {
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>, std::less<>> cache;
  if (auto it = cache.find(locale); it != cache.end()) return it->second.get();
  if (cache.size() >= 8) cache.clear();
  UErrorCode status = U_ZERO_ERROR;
  const std::string id(locale);
  const icu::Locale where = id.empty() ? icu::Locale::getRoot() : icu::Locale::createFromName(id.c_str());
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, status));
  if (U_FAILURE(status)) collator.reset();
  return cache.emplace(id, std::move(collator)).first->second.get();
}

class Ranking {
 public:
  Ranking(std::span<const SearchIndex* const> parts, const icu::Collator* collator)
      : parts_(parts), collator_(collator) {}

  const SearchEntry& entryOf(const Candidate& c) const { return parts_[c.part]->entries()[c.entry]; }

  std::string label(const Candidate& c) const {
    const SearchEntry& e = entryOf(c);
    return e.kind == SearchKind::kText ? snippetLabel(e.haystack, c.window) : e.title;
  }

  // Whether `a` is shown before `b`.
  bool operator()(const Candidate& a, const Candidate& b) const {
    if (a.score != b.score) return a.score > b.score;
    if (a.labelLength != b.labelLength) return a.labelLength < b.labelLength;
    const int order = compareLabels(a, b);
    if (order != 0) return order < 0;
    if (a.part != b.part) return a.part < b.part;
    return a.entry < b.entry;
  }

 private:
  int compareLabels(const Candidate& a, const Candidate& b) const {
    const SearchEntry& ea = entryOf(a);
    const SearchEntry& eb = entryOf(b);
    // Titles are compared in place; only snippets need building.
    std::string sa, sb;
    const std::string& la = ea.kind == SearchKind::kText ? (sa = label(a)) : ea.title;
    const std::string& lb = eb.kind == SearchKind::kText ? (sb = label(b)) : eb.title;
    if (collator_ != nullptr) {
      UErrorCode status = U_ZERO_ERROR;
      const UCollationResult order =
          collator_->compareUTF8(icu::StringPiece(la.data(), static_cast<int32_t>(la.size())),
                                 icu::StringPiece(lb.data(), static_cast<int32_t>(lb.size())), status);
      if (U_SUCCESS(status)) return order;
    }
    return la.compare(lb);
  }

  std::span<const SearchIndex* const> parts_;
  const icu::Collator* collator_;
};

// The best `limit` candidates of one kind: a heap whose top is the worst kept.
class TopHits {
 public:
  TopHits(const Ranking& ranking, size_t limit) : ranking_(ranking), limit_(limit) {}

  void offer(const Candidate& c) {
    if (limit_ == 0) return;
    if (kept_.size() < limit_) {
      kept_.push_back(c);
      std::push_heap(kept_.begin(), kept_.end(), ranking_);
    } else if (ranking_(c, kept_.front())) {
      std::pop_heap(kept_.begin(), kept_.end(), ranking_);
      kept_.back() = c;
      std::push_heap(kept_.begin(), kept_.end(), ranking_);
    }
  }
  // A candidate with this score and label length cannot get in.
  bool excludes(int score, int32_t labelLength) const {
    if (limit_ == 0) return true;
    if (kept_.size() < limit_) return false;
    const Candidate& worst = kept_.front();
    return score < worst.score || (score == worst.score && labelLength > worst.labelLength);
  }
  std::vector<Candidate> sorted() {
    std::sort_heap(kept_.begin(), kept_.end(), ranking_);
    return std::move(kept_);
  }

 private:
  const Ranking& ranking_;
  size_t limit_;
  std::vector<Candidate> kept_;
};

}  // namespace

SearchResult searchIndexes(std::span<const SearchIndex* const> parts, std::string_view query, int limit,
                           std::string_view locale) {
  SearchResult result;
  const std::string trimmed = store::trimText(query);
  if (trimmed.empty() || limit <= 0) return result;
  const FoldedText folded = foldForSearch(trimmed);
  const Ranking ranking(parts, collatorFor(locale));
  std::vector<TopHits> top;
  for (size_t k = 0; k < std::size(kSearchGroupOrder); ++k) top.emplace_back(ranking, static_cast<size_t>(limit));
  std::vector<char> projectMatched;

  const FoldedView needle = folded.view();
  for (size_t p = 0; p < parts.size(); ++p) {
    const SearchIndex& index = *parts[p];
    projectMatched.assign(static_cast<size_t>(index.projectCount()), 0);
    for (size_t i = 0; i < index.size(); ++i) {
      const SearchKind kind = index.kindAt(i);
      const int32_t slot = index.projectSlot(i);
      // Text entries come last per project, so whether the project already
      // matched is known here, and its long text need not be read at all.
      if (kind == SearchKind::kText && projectMatched[slot]) continue;
      const FoldedView haystack = index.folded(i);
      const std::optional<MatchSummary> match = summarizeMatch(haystack, needle);
      if (!match) continue;
      if (kind != SearchKind::kText && kind != SearchKind::kFolder) projectMatched[slot] = 1;

      Candidate c;
      c.part = static_cast<int32_t>(p);
      c.entry = static_cast<int32_t>(i);
      c.score = match->score + searchWeight(kind);
      TopHits& kept = top[static_cast<size_t>(kind)];
      if (kind == SearchKind::kText) {
        if (kept.excludes(c.score, 0)) continue;
        c.window = snippetWindow(haystack.folded, *match);
        c.labelLength = c.window.labelLength();
      } else {
        c.labelLength = haystack.length16;
      }
      if (!kept.excludes(c.score, c.labelLength)) kept.offer(c);
    }
  }

  for (SearchKind kind : kSearchGroupOrder) {
    std::vector<Candidate> best = top[static_cast<size_t>(kind)].sorted();
    if (best.empty()) continue;
    SearchGroup group;
    group.kind = kind;
    for (const Candidate& c : best) {
      SearchHit hit;
      hit.entry = ranking.entryOf(c);
      hit.score = c.score;
      hit.label = ranking.label(c);
      // The scan kept no ranges; the few hits shown are matched again.
      std::optional<MatchResult> match = matchFolded(parts[c.part]->folded(c.entry), needle);
      if (kind != SearchKind::kText) {
        hit.labelRanges = std::move(match->ranges);
      } else {
        const int32_t shift = (c.window.leading ? 1 : 0) - c.window.start16;
        for (const MatchRange& r : match->ranges) {
          if (r.start >= c.window.start16 && r.end <= c.window.end16) {
            hit.labelRanges.push_back({r.start + shift, r.end + shift});
          }
        }
      }
      group.hits.push_back(std::move(hit));
    }
    result.push_back(std::move(group));
  }
  return result;
}

SearchResult searchIndex(const SearchIndex& index, std::string_view query, int limit, std::string_view locale) {
  const SearchIndex* const parts[] = {&index};
  return searchIndexes(parts, query, limit, locale);
}

}  // namespace velmora::documents
