// Constructors of new projects and the documents and boards they start with.
#include <utility>

#include "app/records/new_id.h"
#include "app/records/project.h"

namespace velmora::store {
namespace {

// JavaScript's trim set: ASCII white space and line terminators, NBSP, BOM,
// the Unicode space separators and LS / PS.
bool isTrimSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Length of a valid UTF-8 sequence starting at s[i] and its code point; 0 when
// the bytes there are not a sequence (they are then never trimmed).
size_t decodeAt(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = b(i);
  size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  return len;
}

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
    char32_t cp = 0;
    size_t len = decodeAt(s, begin, cp);
    if (len == 0 || !isTrimSpace(cp)) break;
    begin += len;
  }
  size_t end = s.size();
  while (end > begin) {
    // Step back to the first byte of the last sequence.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    char32_t cp = 0;
    size_t len = decodeAt(s, start, cp);
    if (len == 0 || start + len != end || !isTrimSpace(cp)) break;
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

Project newImportedProject(std::string_view name, Json content, std::optional<std::string> folderId,
                           int64_t nowMs) {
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
