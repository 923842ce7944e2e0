// The search index over projects, their headings, tasks and text, and folders,
// and the ranked, grouped search over it.
//
// The index is built from the records once per store state (buildSearchIndex)
// and then answers every keystroke (searchIndex) with one scan over its
// entries: each entry's text is case-folded at build time, so a query costs a
// fold of the query plus a substring search per entry, and every entry
// carries a character mask that rejects most non-matches without reading its
// text. A project's document text is only read when nothing else of the
// project matched.
//
// Both functions are pure; an index is immutable once built and may be read
// from any thread. Results copy what they show and do not refer to the index.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/documents/search_match.h"
#include "app/records/folder.h"
#include "app/records/project.h"

namespace velmora::documents {

// In group order.
enum class SearchKind { kProject, kHeading, kTask, kText, kFolder };
inline constexpr SearchKind kSearchGroupOrder[] = {SearchKind::kProject, SearchKind::kHeading, SearchKind::kTask,
                                                   SearchKind::kText, SearchKind::kFolder};

std::string_view toString(SearchKind kind);  // "project", "heading", "task", "text", "folder"
int searchWeight(SearchKind kind);           // added to the match score: 40, 25, 30, 0, 10

inline constexpr int kDefaultSearchLimit = 6;     // hits per group
inline constexpr int kSnippetContextBefore = 30;  // UTF-16 units kept before a text hit
inline constexpr int kSnippetContextAfter = 60;   // and after it
inline constexpr std::string_view kSnippetEllipsis = "\u2026";

struct SearchEntry {
  SearchKind kind = SearchKind::kProject;
  // "p:" + project id, "h:" + project id + ":" + occurrence, "t:" + task id,
  // "x:" + project id, "f:" + folder id.
  std::string key;
  std::string haystack;
  std::string title;      // empty for text entries
  std::string subtitle;   // the project's name on heading, task and text entries
  std::string projectId;  // empty on folder entries
  std::string taskId;     // task entries
  std::string folderId;   // folder entries
  std::string heading;    // heading entries
  int headingOcc = -1;    // heading entries: occurrence among the document's headings
  int weight = 0;
};

// A project's document, for indexes built over records that hold none.
using ContentReader = std::function<const Json*(const store::Project&)>;

class SearchIndex {
 public:
  SearchIndex() = default;

  // In build order: per live project its project entry, heading entries,
  // task entries and text entry; then the live folders.
  const std::vector<SearchEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // What the scan reads, parallel to entries() but packed apart from them so
  // that a scan streams through memory: the folded haystack (all of them in
  // one buffer), the kind, and the position of the entry's project among the
  // indexed projects (-1 for folders). A project's text entry comes after its
  // other entries.
  FoldedView folded(size_t i) const {
    const ScanEntry& e = scan_[i];
    return {std::string_view(folded_).substr(e.offset, e.size), e.length16, e.ascii, e.charMask};
  }
  SearchKind kindAt(size_t i) const { return scan_[i].kind; }
  int32_t projectSlot(size_t i) const { return scan_[i].projectSlot; }
  int32_t projectCount() const { return projectCount_; }

 private:
  friend SearchIndex buildSearchIndex(std::span<const store::Project>, std::span<const store::Folder>,
                                      const ContentReader&);

  struct ScanEntry {
    size_t offset = 0;
    uint32_t size = 0;
    int32_t length16 = 0;
    uint64_t charMask = 0;
    int32_t projectSlot = -1;
    SearchKind kind = SearchKind::kProject;
    bool ascii = true;
  };

  void add(SearchEntry entry, int32_t projectSlot);

  std::vector<SearchEntry> entries_;
  std::vector<ScanEntry> scan_;
  std::string folded_;
  int32_t projectCount_ = 0;
};

// Projects in the store's order; trashed projects and folders are skipped, so
// callers may pass the full lists. Strings that are not valid UTF-8 are
// repaired (U+FFFD) on the way in.
// `contentOf` gives each project's document (nullptr: none); empty reads the
// record's own `content`.
SearchIndex buildSearchIndex(std::span<const store::Project> projects, std::span<const store::Folder> folders,
                             const ContentReader& contentOf = {});

struct SearchHit {
  SearchEntry entry;
  int score = 0;                        // match score + the entry's weight
  std::string label;                    // the title, or for text hits a snippet around the match
  std::vector<MatchRange> labelRanges;  // UTF-16 ranges of `label` to emphasise
};

struct SearchGroup {
  SearchKind kind = SearchKind::kProject;
  std::vector<SearchHit> hits;  // best first, at most the limit
};

// Groups in group order, empty groups left out.
using SearchResult = std::vector<SearchGroup>;

// Ranks the index against `query` (trimmed; empty gives no groups). Within a
// group: higher score first, then shorter label, then labels compared by the
// collation of `locale` (an ICU locale id such as "en" or "ru"; empty is the
// root collation), then index order. Text hits of a project that also has a
// project, heading or task hit are dropped. A negative limit counts as 0.
SearchResult searchIndex(const SearchIndex& index, std::string_view query, int limit = kDefaultSearchLimit,
                         std::string_view locale = {});
// The same over several indexes searched as one, in the order given (ties
// that remain after the label go to the earlier index).
SearchResult searchIndexes(std::span<const SearchIndex* const> parts, std::string_view query,
                           int limit = kDefaultSearchLimit, std::string_view locale = {});

// The palette's form: [{kind, hits: [{kind, key, label, labelRanges: [[s, e]…],
// score, title, subtitle?, projectId?, taskId?, folderId?, heading?,
// headingOcc?}]}]; members a hit does not have are left out.
Json toJson(const SearchResult& result);

// The assistant tool's form: one flat array in group and rank order, each
// {kind, title (the label), subtitle?, projectId?, taskId?, folderId?}.
Json searchHitsForTool(const SearchResult& result);

}  // namespace velmora::documents
