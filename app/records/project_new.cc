// Constructors of new projects and the documents and boards they start with.
#include <utility>

#include "app/core/utf8.h"
#include "app/records/new_id.h"
#include "app/records/project.h"

namespace velmora::store {
namespace {

Project baseProject(std::string_view name, int64_t nowMs, std::optional<std::string> folderId) {
  Project p;
  p.id = newId();
  p.name = nameOr(name, kUntitledProject);
  p.folderId = std::move(folderId);
  p.createdAt = nowMs;
  p.updatedAt = nowMs;
  return p;
}

}  // namespace

std::string trimText(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t next = begin;
    if (!core::utf8::isJsSpace(core::utf8::decode(s, next))) break;
    begin = next;
  }
  size_t end = s.size();
  while (end > begin) {
    // The last code point starts at the last byte that is not a continuation
    // byte. Bytes from there that do not decode to exactly the rest are
    // ill-formed, and ill-formed bytes are never white space.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t next = start;
    const char32_t cp = core::utf8::decode(s, next);
    if (next != end || !core::utf8::isJsSpace(cp)) break;
    end = start;
  }
  return std::string(s.substr(begin, end - begin));
}

std::string nameOr(std::string_view name, std::string_view fallback) {
  std::string trimmed = trimText(name);
  return trimmed.empty() ? std::string(fallback) : trimmed;
}

Json emptyDocument() { return Json{{"type", "doc"}, {"content", Json::array({Json{{"type", "paragraph"}}})}}; }

Json titledDocument(std::string_view title) {
  Json heading = {{"type", "heading"}, {"attrs", {{"level", 1}}}};
  // Text nodes are never empty; an empty title leaves the heading without content.
  if (!title.empty()) heading["content"] = Json::array({Json{{"type", "text"}, {"text", std::string(title)}}});
  return Json{{"type", "doc"}, {"content", Json::array({heading, Json{{"type", "paragraph"}}})}};
}

Json emptyBoard() {
  return Json{{"nodes", Json::array()}, {"edges", Json::array()}, {"viewport", {{"x", 0}, {"y", 0}, {"zoom", 1}}}};
}

Project newTextProject(std::string_view name, int64_t nowMs, std::optional<std::string> folderId) {
  Project p = baseProject(name, nowMs, std::move(folderId));
  p.kind = ProjectKind::kText;
  p.content = titledDocument(p.name);
  return p;
}

Project newCanvasProject(std::string_view name, int64_t nowMs, std::optional<std::string> folderId) {
  Project p = baseProject(name, nowMs, std::move(folderId));
  p.kind = ProjectKind::kCanvas;
  p.content = emptyDocument();
  p.canvas = emptyBoard();
  return p;
}

Project newImportedProject(std::string_view name, Json content, std::optional<std::string> folderId, int64_t nowMs) {
  Project p = baseProject(name, nowMs, std::move(folderId));
  p.kind = ProjectKind::kText;
  p.content = std::move(content);
  return p;
}

Project newProjectFromTask(const Task& task, const Project& source, int64_t nowMs) {
  Project p = baseProject(task.text, nowMs, source.folderId);
  p.content = titledDocument(p.name);  // kind stays absent
  return p;
}

std::string dailyNoteId(std::string_view dateKey) { return std::string(kDailyIdPrefix) + std::string(dateKey); }

Project newDailyNote(std::string_view dateKey, std::string_view title, int64_t nowMs) {
  Project p = baseProject(title, nowMs, std::nullopt);
  p.id = dailyNoteId(dateKey);
  p.kind = ProjectKind::kText;
  p.dateKey = std::string(dateKey);
  p.content = titledDocument(p.name);
  return p;
}

}  // namespace velmora::store
