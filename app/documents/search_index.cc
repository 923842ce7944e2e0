/*
 * Flattens live projects and folders into one list of search entries, and turns search results
 * into JSON. buildSearchIndex reads the documents first, then passes each project's name,
 * headings, tasks and body text to SearchIndex::add, with the folders last. add keeps three stores
 * in step: entries_ holds the display data, scan_ a compact record at the same position, and
 * folded_ the folded text of the entries back to back.
 */
#include "app/documents/search_index.h"

#include <utility>

#include "app/documents/search_text.h"

namespace velmora::documents {

std::string_view toString(SearchKind kind) {
  switch (kind) {
    case SearchKind::kProject: return "project";
    case SearchKind::kHeading: return "heading";
    case SearchKind::kTask: return "task";
    case SearchKind::kText: return "text";
    case SearchKind::kFolder: return "folder";
  }
  return "project";
}

// Ranks the kinds from project down to body text; add stamps the value on the entry, overwriting
// whatever weight the caller set.
int searchWeight(SearchKind kind) {
  switch (kind) {
    case SearchKind::kProject: return 40;
    case SearchKind::kTask: return 30;
    case SearchKind::kHeading: return 25;
    case SearchKind::kFolder: return 10;
    case SearchKind::kText: return 0;
  }
  return 0;
}

void SearchIndex::add(SearchEntry entry, int32_t projectSlot) {
  entry.weight = searchWeight(entry.kind);
  ScanEntry scan;
  // Taken before appendFolded grows the buffer; the growth is then this entry's size. An offset
  // rather than a pointer stays valid when folded_ reallocates.
  scan.offset = folded_.size();
  const FoldedView folded = appendFolded(entry.haystack, folded_);
  scan.size = static_cast<uint32_t>(folded_.size() - scan.offset);
  scan.length16 = folded.length16;
  scan.charMask = folded.charMask;
  scan.projectSlot = projectSlot;
  scan.kind = entry.kind;
  scan.ascii = folded.ascii;
  scan_.push_back(scan);
  // Moved last, since the haystack and kind are read above.
  entries_.push_back(std::move(entry));
}

SearchIndex buildSearchIndex(std::span<const store::Project> projects, std::span<const store::Folder> folders,
                             const ContentReader& contentOf) {
  static const Json kNoDocument;
  // The documents are read first so that the index's arrays can be sized
  // once: a rebuild then copies no text twice.
  std::vector<DocumentSearchText> texts;
  texts.reserve(projects.size());
  size_t entries = folders.size();
  size_t bytes = 0;
  for (const store::Project& project : projects) {
    if (!project.isLive()) continue;
    // Without a reader the project's own content is used; a null pointer from the reader counts as
    // an empty document.
    const Json* content = contentOf ? contentOf(project) : &project.content;
    DocumentSearchText& text = texts.emplace_back(scanDocumentText(content ? *content : kNoDocument));
    // The 2 covers the project entry and its text entry. With 3 headings and 4 tasks this reserves
    // 9 places; a blank task or an empty body leaves one unused, so the count is an upper bound.
    entries += 2 + text.headings.size() + project.tasks.size();
    bytes += project.name.size() + text.plainText.size();
    for (const HeadingRef& heading : text.headings) bytes += heading.text.size();
    for (const store::Task& task : project.tasks) bytes += task.text.size();
  }
  for (const store::Folder& folder : folders) bytes += folder.name.size();

  SearchIndex index;
  index.entries_.reserve(entries);
  index.scan_.reserve(entries);
  index.folded_.reserve(bytes);
  // Counts live projects only. Both loops skip the others in the same way, which is what makes
  // texts[slot] belong to the current project.
  int32_t slot = 0;
  for (const store::Project& project : projects) {
    if (!project.isLive()) continue;
    const std::string name = validUtf8(project.name);

    SearchEntry entry;
    entry.kind = SearchKind::kProject;
    entry.key = "p:" + project.id;
    entry.haystack = name;
    entry.title = name;
    entry.projectId = project.id;
    index.add(std::move(entry), slot);

    DocumentSearchText& text = texts[static_cast<size_t>(slot)];
    for (HeadingRef& heading : text.headings) {
      SearchEntry h;
      h.kind = SearchKind::kHeading;
      // The prefix keeps kinds apart that share an id, such as "p:" and "x:" for one project; the
      // occurrence tells a project's headings apart.
      h.key = "h:" + project.id + ":" + std::to_string(heading.occurrence);
      h.heading = validUtf8(std::move(heading.text));
      h.haystack = h.heading;
      h.title = h.heading;
      h.subtitle = name;
      h.projectId = project.id;
      h.headingOcc = heading.occurrence;
      index.add(std::move(h), slot);
    }

    for (const store::Task& task : project.tasks) {
      std::string taskText = store::trimText(task.text);
      // A task of blanks only gets no entry.
      if (taskText.empty()) continue;
      SearchEntry t;
      t.kind = SearchKind::kTask;
      t.key = "t:" + task.id;
      t.haystack = validUtf8(std::move(taskText));
      t.title = t.haystack;
      t.subtitle = name;
      t.projectId = project.id;
      t.taskId = task.id;
      index.add(std::move(t), slot);
    }

    // Last of the project's entries: the scan relies on it to skip the text
    // of projects that already matched.
    if (!text.plainText.empty()) {
      // A text entry sets no title; the project's name goes into the subtitle.
      SearchEntry x;
      x.kind = SearchKind::kText;
      x.key = "x:" + project.id;
      x.haystack = validUtf8(std::move(text.plainText));
      x.subtitle = name;
      x.projectId = project.id;
      index.add(std::move(x), slot);
    }
    ++slot;
  }
  // Slots run from 0 to this count minus 1; for a live, a non-live and a live project it is 2.
  index.projectCount_ = slot;

  for (const store::Folder& folder : folders) {
    if (!folder.isLive()) continue;
    SearchEntry f;
    f.kind = SearchKind::kFolder;
    f.key = "f:" + folder.id;
    f.haystack = validUtf8(folder.name);
    f.title = f.haystack;
    f.folderId = folder.id;
    // Folders belong to no project, so they carry -1 instead of a slot.
    index.add(std::move(f), -1);
  }
  return index;
}

namespace {

bool hasSubtitle(SearchKind kind) {
  return kind == SearchKind::kHeading || kind == SearchKind::kTask || kind == SearchKind::kText;
}

// Members shared by both JSON forms, in their order.
void addTargets(Json& out, const SearchEntry& entry) {
  // The ids follow the kind: a task hit gets its project's name, projectId and taskId, a folder
  // hit only folderId.
  if (hasSubtitle(entry.kind)) out["subtitle"] = entry.subtitle;
  if (entry.kind != SearchKind::kFolder) out["projectId"] = entry.projectId;
  if (entry.kind == SearchKind::kTask) out["taskId"] = entry.taskId;
  if (entry.kind == SearchKind::kFolder) out["folderId"] = entry.folderId;
}

}  // namespace

// The full form keeps the groups, the match ranges as [start, end] pairs, and both the label and
// the entry's title. A group without hits still appears, with an empty array.
Json toJson(const SearchResult& result) {
  Json groups = Json::array();
  for (const SearchGroup& group : result) {
    Json hits = Json::array();
    for (const SearchHit& hit : group.hits) {
      Json ranges = Json::array();
      for (const MatchRange& r : hit.labelRanges) ranges.push_back(Json::array({r.start, r.end}));
      Json h = Json::object();
      h["kind"] = std::string(toString(hit.entry.kind));
      h["key"] = hit.entry.key;
      h["label"] = hit.label;
      h["labelRanges"] = std::move(ranges);
      h["score"] = hit.score;
      h["title"] = hit.entry.title;
      addTargets(h, hit.entry);
      if (hit.entry.kind == SearchKind::kHeading) {
        h["heading"] = hit.entry.heading;
        h["headingOcc"] = hit.entry.headingOcc;
      }
      hits.push_back(std::move(h));
    }
    groups.push_back(Json{{"kind", std::string(toString(group.kind))}, {"hits", std::move(hits)}});
  }
  return groups;
}

// The short form drops the grouping, keys, scores and ranges: groups of 3 and 1 hits give one
// array of 4, in the same order. Here "title" is the hit's label, not the entry's title, which
// text entries do not set.
Json searchHitsForTool(const SearchResult& result) {
  Json out = Json::array();
  for (const SearchGroup& group : result) {
    for (const SearchHit& hit : group.hits) {
      Json h = Json::object();
      h["kind"] = std::string(toString(group.kind));
      h["title"] = hit.label;
      addTargets(h, hit.entry);
      out.push_back(std::move(h));
    }
  }
  return out;
}

}  // namespace velmora::documents
