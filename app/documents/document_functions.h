// Pure functions over documents that the store, the task actions and the MCP
// tools use to read titles and to cut, strip, append and insert task
// highlights. None of them changes its input; all are thread-compatible.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/records/enums.h"
#include "app/records/task.h"

namespace velmora::documents {

// The text of the first top-level level-1 heading (its direct text children
// concatenated; mentions and line breaks add nothing), trimmed. None when
// there is no such heading or its text is blank.
std::optional<std::string> documentTitle(const Json& doc);

// One text node: the task's text with a single taskHighlight mark carrying the
// task's id and markId. None when the text is empty (a text node never is).
std::optional<Json> fragmentForTask(const store::Task& task);

struct CutResult {
  Json document;  // without the fragment's text nodes; emptied parents stay
  Json fragment;  // array of the removed text nodes, in document order
};
// Removes every text node highlighted with exactly (taskId, markId).
CutResult cutTaskFragment(const Json& doc, std::string_view taskId, std::string_view markId);

// The document with one more top-level paragraph at the end holding `inlineNodes`.
Json appendParagraph(const Json& doc, const Json& inlineNodes);

// Every text node loses the taskHighlight with exactly (taskId, markId); its
// text and other marks stay.
Json stripTaskHighlight(const Json& doc, std::string_view taskId, std::string_view markId);

// The heading text of a decomposition block: the trimmed task text cut to its
// first 200 characters (UTF-16 units, never splitting a surrogate pair).
std::string decompositionHeading(std::string_view taskText);

struct DecompositionItem {
  std::string text;  // trimmed, not blank
  store::TaskPriority priority = store::kDefaultTaskPriority;
  std::optional<int64_t> dueDate;
  bool dueHasTime = false;
  // Filled by insertDecomposition.
  std::string taskId;
  std::string markId;
};

struct DecompositionResult {
  Json document;
  std::vector<DecompositionItem> items;  // with their new ids
};

using IdSource = std::function<std::string()>;

// Inserts a level-3 heading with `headingText` and a bullet list with one
// highlighted item per entry, right after the first top-level block holding a
// highlight of `parentTaskId` (else after the last block; at the start of an
// empty document). `newId` makes the task and mark ids (store::newId when empty).
DecompositionResult insertDecomposition(const Json& doc, std::string_view parentTaskId, std::string_view headingText,
                                        std::vector<DecompositionItem> items, const IdSource& newId = {});

}  // namespace velmora::documents
