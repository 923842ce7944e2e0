// Which projects mention a task (taskMention nodes), for the task properties.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/records/project.h"

namespace velmora::views {

struct Backlink {
  std::string projectId;
  std::string projectName;
  int count = 0;
  bool operator==(const Backlink&) const = default;
};

// A project's document (nullptr: none to read); by default the record's own.
using ContentReader = std::function<const Json*(const store::Project&)>;

// Projects whose document mentions the task at least once, most mentions
// first, then by name compared by the rules of `language` ("en", "ru").
std::vector<Backlink> mentionBacklinks(const std::vector<store::Project>& projects, std::string_view taskId,
                                       std::string_view language, const ContentReader& contentOf = {});

}  // namespace velmora::views
