// A project as a Markdown file: a title line, the document (without its
// level-1 heading when that repeats the name) and a safe file name.
#pragma once

#include <string>
#include <string_view>

#include "app/records/project.h"

namespace velmora::documents {

struct MarkdownExport {
  std::string text;      // UTF-8, saved with MIME type "text/markdown"
  std::string fileName;  // ends with ".md"
};

MarkdownExport exportProjectMarkdown(const store::Project& project);

// The name with every run of \ / : * ? " < > | replaced by "-", white space
// collapsed, trimmed, "project" when empty, cut to 100 characters, + ".md".
std::string markdownFileName(std::string_view name);

}  // namespace velmora::documents
