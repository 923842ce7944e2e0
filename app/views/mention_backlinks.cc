/*
 * Counts the mentions of one task in each project's document and ranks the projects that have
 * some. The count comes from a recursive walk over the whole node tree; the ranking uses an ICU
 * collator for the language, created once per call and shared by all comparisons.
 */
#include "app/views/mention_backlinks.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "app/documents/document_model.h"

namespace velmora::views {

namespace {

int countMentions(const Json& node, std::string_view taskId) {
  int count = 0;
  if (documents::nodeType(node) == "taskMention" &&
      documents::attrString(documents::nodeAttr(node, "taskId")) == taskId) {
    ++count;
  }
  for (const Json& child : documents::nodeContent(node)) count += countMentions(child, taskId);
  return count;
}

}  // namespace

std::vector<Backlink> mentionBacklinks(const std::vector<store::Project>& projects, std::string_view taskId,
                                       std::string_view language, const ContentReader& contentOf) {
  std::vector<Backlink> out;
  // An empty id would otherwise match mentions whose taskId is an empty string.
  if (taskId.empty()) return out;
  for (const store::Project& project : projects) {
    // Without a reader the record's own content is used; a reader that returns nullptr leaves the
    // project out.
    const Json* content = contentOf ? contentOf(project) : &project.content;
    if (!content) continue;
    if (int count = countMentions(*content, taskId); count > 0) {
      out.push_back({project.id, project.name, count});
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale(std::string(language).c_str()), status));
  // With no collator the names compare by bytes, which puts "Zoo" before "apple".
  if (U_FAILURE(status)) collator.reset();
  // Counts 3, 1, 3 named b, a, a come out as 3 a, 3 b, 1 a. Equal count and name keep project
  // order.
  std::stable_sort(out.begin(), out.end(), [&collator](const Backlink& a, const Backlink& b) {
    if (a.count != b.count) return a.count > b.count;
    if (!collator) return a.projectName < b.projectName;
    UErrorCode s = U_ZERO_ERROR;
    return collator->compare(icu::UnicodeString::fromUTF8(a.projectName), icu::UnicodeString::fromUTF8(b.projectName),
                             s) == UCOL_LESS;
  });
  return out;
}

}  // namespace velmora::views
