// Reading GitHub-flavoured Markdown into documents: Markdown → HTML (cmark-gfm
// with the table, strikethrough, autolink and task-list extensions; line
// breaks inside paragraphs stay soft) → two rewrites → the editor's HTML
// reading rules. The reader never creates pictures or tasks: images become
// their literal Markdown text, and any highlight that arrives names no task.
//
// Raw HTML inside the Markdown passes through and is read by the schema's
// rules only; scripts, styles, event-handler attributes and links with other
// schemes than the allowed ones never reach a document.
//
// Any text is accepted; all functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "app/core/json.h"
#include "app/documents/html_dom.h"

namespace velmora::documents {

// The text without a leading U+FEFF and without a front-matter block at the
// very start ("---", at least one more line, then a line starting with "---").
std::string stripFrontmatter(std::string_view text);

// Markdown → HTML for the editor: stripFrontmatter, GFM, postProcessHtml.
std::string markdownToPmHtml(std::string_view markdown);

// Task lists: a `ul` whose direct `li` children each hold a checkbox of their
// own becomes data-type "taskList", its items data-type "taskItem" with
// data-checked, and the checkboxes go. Images: every `img` becomes the text
// "![alt](src)". Then elements and attributes that no parse rule reads
// (scripts, styles, event handlers, links with disallowed schemes) are dropped.
std::string postProcessHtml(std::string_view html);
void postProcessDom(html::Dom& dom);

// Markdown → document.
Json markdownToDocument(std::string_view markdown);

// The number of top-level elements of editor HTML (what an import at the caret
// reports as the number of imported blocks).
int countTopLevelElements(std::string_view html);

}  // namespace velmora::documents
