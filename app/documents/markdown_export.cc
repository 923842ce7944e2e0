/*
 * Turns a project into Markdown text plus a file name. The content is copied, loses its first
 * block when that is a level-1 heading equal to the trimmed project name, and goes to
 * documentToMarkdown; the title line is then put in front, so the name does not stand there twice.
 * The file name comes from the same project name by a separate path.
 */
#include "app/documents/markdown_export.h"

#include "app/documents/document_model.h"
#include "app/documents/markdown_writer.h"
#include "app/documents/text_util.h"

namespace velmora::documents {

namespace {

bool isReservedInFileName(char c) {
  return c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// Whether `block` is a level-1 heading whose trimmed text is `name`.
bool repeatsName(const Json& block, const std::string& trimmedName) {
  if (nodeType(block) != "heading") return false;
  const Json& level = nodeAttr(block, "level");
  if (!level.is_number() || level.get<double>() != 1.0) return false;
  std::string text;
  for (const Json& child : nodeContent(block)) text += nodeText(child);
  std::string trimmed = store::trimText(text);
  return !trimmed.empty() && trimmed == trimmedName;
}

}  // namespace

std::string markdownFileName(std::string_view name) {
  std::string replaced;
  for (size_t i = 0; i < name.size();) {
    if (isReservedInFileName(name[i])) {
      replaced += '-';
      while (i < name.size() && isReservedInFileName(name[i])) ++i;
    } else {
      replaced += name[i++];
    }
  }
  std::string base = store::trimText(text::collapseSpaces(replaced));
  if (base.empty()) base = "project";
  return text::utf16Prefix(base, 100) + ".md";
}

MarkdownExport exportProjectMarkdown(const store::Project& project) {
  std::string title = "# " + (project.name.empty() ? std::string("Untitled") : project.name) + "\n\n";
  Json body = project.content.is_object() ? project.content : Json::object();
  const Json& blocks = nodeContent(body);
  if (!blocks.empty() && repeatsName(blocks[0], store::trimText(project.name))) {
    // `blocks` is a reference obtained from `body`, so the shortened list is built as a copy and
    // moved in once complete.
    Json rest = blocks;
    rest.erase(rest.begin());
    body["content"] = std::move(rest);
  }
  return {title + documentToMarkdown(body), markdownFileName(project.name)};
}

}  // namespace velmora::documents
