// searchIndex: the per-keystroke scan, the text-hit snippets and the ordering
// within groups.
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

struct Candidate {
  int32_t entry = 0;
  int score = 0;
  int32_t labelLength = 0;  // UTF-16 units
  std::string snippet;      // the label of text hits; others show their title
  std::vector<MatchRange> ranges;  // of the label
};

// UTF-16 width of the code point whose lead byte is `lead`.
int32_t widthOfLead(uint8_t lead) { return lead >= 0xF0 ? 2 : 1; }

bool isContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// Cuts the snippet of a text hit: up to kSnippetContextBefore units before the
// first range and kSnippetContextAfter after it, with an ellipsis on each cut
// side. A character that does not fit whole stays out, so no surrogate pair is
// split.
void cutSnippet(const std::string& text, const MatchResult& match, Candidate& out) {
  size_t begin = match.firstByteStart;
  int32_t before = 0;
  while (begin > 0) {
    size_t prev = begin - 1;
    while (prev > 0 && isContinuation(text[prev])) --prev;
    int32_t width = widthOfLead(static_cast<uint8_t>(text[prev]));
    if (before + width > kSnippetContextBefore) break;
    before += width;
    begin = prev;
  }
  size_t end = match.firstByteEnd;
  int32_t after = 0;
  while (end < text.size()) {
    size_t next = end + 1;
    while (next < text.size() && isContinuation(text[next])) ++next;
    int32_t width = widthOfLead(static_cast<uint8_t>(text[end]));
    if (after + width > kSnippetContextAfter) break;
    after += width;
    end = next;
  }
  const bool leading = begin > 0;
  const bool trailing = end < text.size();
  const int32_t windowStart = match.ranges.front().start - before;
  const int32_t windowEnd = match.ranges.front().end + after;

  out.snippet.clear();
  if (leading) out.snippet += kSnippetEllipsis;
  out.snippet.append(text, begin, end - begin);
  if (trailing) out.snippet += kSnippetEllipsis;
  out.labelLength = (windowEnd - windowStart) + leading + trailing;

  const int32_t shift = (leading ? 1 : 0) - windowStart;
  for (const MatchRange& r : match.ranges) {
    if (r.start >= windowStart && r.end <= windowEnd) out.ranges.push_back({r.start + shift, r.end + shift});
  }
}

// Collators are costly to open and the palette asks for one per keystroke; a
// few locales are kept per thread. Null when ICU cannot open one.
const icu::Collator* collatorFor(std::string_view locale) {
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>, std::less<>> cache;
  if (auto it = cache.find(locale); it != cache.end()) return it->second.get();
  if (cache.size() >= 8) cache.clear();
  UErrorCode status = U_ZERO_ERROR;
  const std::string id(locale);
  icu::Locale where = id.empty() ? icu::Locale::getRoot() : icu::Locale::createFromName(id.c_str());
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, status));
  if (U_FAILURE(status)) collator.reset();
  return cache.emplace(id, std::move(collator)).first->second.get();
}

}  // namespace

SearchResult searchIndex(const SearchIndex& index, std::string_view query, int limit, std::string_view locale) {
  SearchResult result;
  const std::string trimmed = store::trimText(query);
  if (trimmed.empty()) return result;
  const FoldedText folded = foldForSearch(trimmed);
  const auto& entries = index.entries();

  constexpr size_t kKinds = std::size(kSearchGroupOrder);
  std::vector<Candidate> byKind[kKinds];
  std::vector<char> projectMatched(index.projectCount(), 0);

  for (size_t i = 0; i < entries.size(); ++i) {
    const SearchEntry& entry = entries[i];
    const int32_t slot = index.projectSlot(i);
    // Text entries come last per project, so whether the project already
    // matched is known here, and the long text need not be read at all.
    if (entry.kind == SearchKind::kText && projectMatched[slot]) continue;
    std::optional<MatchResult> match = matchFolded(index.folded(i), folded);
    if (!match) continue;
    if (slot >= 0 && entry.kind != SearchKind::kText) projectMatched[slot] = 1;

    Candidate c;
    c.entry = static_cast<int32_t>(i);
    c.score = match->score + entry.weight;
    if (entry.kind == SearchKind::kText) {
      cutSnippet(entry.haystack, *match, c);
    } else {
      c.labelLength = index.folded(i).length16;
      c.ranges = std::move(match->ranges);
    }
    byKind[static_cast<size_t>(entry.kind)].push_back(std::move(c));
  }

  const icu::Collator* collator = collatorFor(locale);
  auto labelOf = [&](const Candidate& c) -> const std::string& {
    const SearchEntry& e = entries[c.entry];
    return e.kind == SearchKind::kText ? c.snippet : e.title;
  };
  auto ranksBefore = [&](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.labelLength != b.labelLength) return a.labelLength < b.labelLength;
    const std::string& la = labelOf(a);
    const std::string& lb = labelOf(b);
    if (collator != nullptr) {
      UErrorCode status = U_ZERO_ERROR;
      UCollationResult order = collator->compareUTF8(icu::StringPiece(la.data(), static_cast<int32_t>(la.size())),
                                                     icu::StringPiece(lb.data(), static_cast<int32_t>(lb.size())),
                                                     status);
      if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS;
    } else if (la != lb) {
      return la < lb;
    }
    return a.entry < b.entry;
  };

  const size_t keep = static_cast<size_t>(std::max(limit, 0));
  for (SearchKind kind : kSearchGroupOrder) {
    std::vector<Candidate>& candidates = byKind[static_cast<size_t>(kind)];
    const size_t count = std::min(keep, candidates.size());
    if (count == 0) continue;
    std::partial_sort(candidates.begin(), candidates.begin() + count, candidates.end(), ranksBefore);
    SearchGroup group;
    group.kind = kind;
    for (size_t i = 0; i < count; ++i) {
      Candidate& c = candidates[i];
      SearchHit hit;
      hit.entry = entries[c.entry];
      hit.score = c.score;
      hit.label = labelOf(c);
      hit.labelRanges = std::move(c.ranges);
      group.hits.push_back(std::move(hit));
    }
    result.push_back(std::move(group));
  }
  return result;
}

}  // namespace velmora::documents
