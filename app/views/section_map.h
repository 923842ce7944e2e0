// The heading each task stands under, for task lists that show a task's
// context, and the order in which tasks first appear in a document.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/core/json.h"

namespace velmora::views {

struct Section {
  std::string heading;
  int level = 1;
  bool operator==(const Section&) const = default;
};

// Task id -> the nearest level-1 to level-3 heading above the task's first
// highlight. A heading with empty text clears the current section; levels 4
// to 6 leave it alone; highlights inside headings get none.
std::map<std::string, Section> sectionMap(const Json& doc);

// Task ids in the order their first highlight occurs in the document.
std::vector<std::string> documentTaskOrder(const Json& doc);

}  // namespace velmora::views
