/*
 * Converts stored JSON rows to Project values and back, and answers small questions about a
 * project, such as its kind, accent colour or one of its tasks. Reading carries on past a bad
 * field: projectFromJson puts a fallback in its place and adds a line to the caller's warnings.
 * Members it does not know are kept in extra_, and toJson appends them after the known ones.
 * Three-state fields keep absent apart from null, so a member the row lacked is not written as
 * null.
 */
#include "app/records/project.h"

#include <cstdlib>
#include <utility>

#include "app/core/utf8.h"
#include "app/records/record_json.h"

namespace velmora::store {

using detail::describe;
using detail::warn;

// A colour is picked by its position, so reordering or resizing this list changes the colour of
// existing projects. The 7 in projectAccentColor must equal its length.
const std::array<std::string_view, 7> kAccentColors = {"#7c3aed", "#2563eb", "#059669", "#d97706",
                                                       "#dc2626", "#db2777", "#0891b2"};

// The first match wins if ids repeat. The pointer leads into tasks, so adding or removing tasks
// can leave it dangling.
const Task* Project::findTask(std::string_view taskId) const {
  for (const Task& t : tasks) {
    if (t.id == taskId) return &t;
  }
  return nullptr;
}

Task* Project::findTask(std::string_view taskId) {
  // Casting const away is valid because this overload runs only on a non-const Project, so the
  // task found is not a const object.
  return const_cast<Task*>(static_cast<const Project*>(this)->findTask(taskId));
}

ProjectDocuments Project::takeDocuments() {
  ProjectDocuments docs{std::move(content), std::move(canvas)};
  // Moving from a member does not by itself promise to leave it null or absent, so both are reset
  // explicitly.
  dropDocuments();
  return docs;
}

void Project::dropDocuments() {
  content = nullptr;
  canvas = TriState<Json>();
}

// Replaces both members: a null content or an absent canvas in docs clears what the project held.
void Project::setDocuments(ProjectDocuments docs) {
  content = std::move(docs.content);
  canvas = std::move(docs.canvas);
}

ProjectKind effectiveKind(const Project& p) { return p.kind.valueOr(ProjectKind::kText); }

bool sameKind(const Project& a, const Project& b) { return effectiveKind(a) == effectiveKind(b); }

std::string_view projectAccentColor(std::string_view projectId) {
  // Hashed by UTF-16 code unit of the string the page holds; unsigned
  // arithmetic wraps exactly like JavaScript's `| 0` on the signed value.
  uint32_t h = 0;
  // For "ab" h is 97, then 97 * 31 + 98 = 3105; 3105 mod 7 is 4, which picks "#dc2626".
  auto step = [&h](uint32_t unit) { h = h * 31u + unit; };
  for (size_t i = 0; i < projectId.size();) {
    // decode moves i past the bytes it read, which is why the loop header has no increment.
    char32_t cp = core::utf8::decode(projectId, i);
    if (cp >= 0x10000) {
      // Code points above 0xFFFF count as two units, a high and a low surrogate. U+1F600 less
      // 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00.
      cp -= 0x10000;
      step(0xD800 + static_cast<uint32_t>(cp >> 10));
      step(0xDC00 + static_cast<uint32_t>(cp & 0x3FF));
    } else {
      step(static_cast<uint32_t>(cp));
    }
  }
  // Widened before taking the absolute value: that of -2147483648 does not fit in 32 bits. In 64
  // bits it is 2147483648, which gives index 2.
  int64_t signedH = static_cast<int32_t>(h);
  return kAccentColors[static_cast<size_t>(std::llabs(signedH) % 7)];
}

Json statusColorsToJson(const TriState<StatusColorMap>& colors) {
  // Absent gives null here too, so toJson tests isPresent first to leave an absent member out.
  if (!colors.hasValue() || colors->empty()) return nullptr;
  Json out = Json::object();
  // Walking kTaskStatuses instead of the map makes that list decide the order of the written
  // members.
  for (TaskStatus s : kTaskStatuses) {
    if (auto it = colors->find(s); it != colors->end()) out[std::string(toString(s))] = it->second;
  }
  return out;
}

Result<TriState<StatusColorMap>> mergeStatusColors(const TriState<StatusColorMap>& current, const Json& changes) {
  using R = Result<TriState<StatusColorMap>>;
  if (!changes.is_object()) return R::Error("statusColors must be an object");
  // Edits go to a copy, so an error at a later member leaves no earlier change applied.
  StatusColorMap next = current.valueOr({});
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    auto status = parseTaskStatus(it.key());
    if (!status) return R::Error("statusColors: \"" + it.key() + "\" is not a status");
    const Json& v = it.value();
    if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) {
      next.erase(*status);
    } else if (v.is_string()) {
      next[*status] = v.get<std::string>();
    } else {
      return R::Error("statusColors." + it.key() + " must be a colour string or null");
    }
  }
  // Removing the last colour gives null, and so does an empty changes object on an absent current;
  // a successful result is never absent.
  if (next.empty()) return TriState<StatusColorMap>(nullptr);
  return TriState<StatusColorMap>(std::move(next));
}

Result<Project> projectFromJson(const Json& j, ReadWarnings* warnings) {
  if (!j.is_object()) return Result<Project>::Error("project row is not an object");
  auto idIt = j.find("id");
  if (idIt == j.end() || !idIt->is_string()) return Result<Project>::Error("project row has no string id");

  Project p;
  p.id = idIt->get<std::string>();
  const std::string& id = p.id;
  if (auto it = j.find("name"); it != j.end() && it->is_string()) {
    p.name = it->get<std::string>();
  } else {
    p.name = kUntitledProject;
    warn(warnings, "project", id,
         "name " + (it == j.end() ? std::string("missing") : describe(*it)) + "; read as \"Untitled Project\"");
  }
  if (auto it = j.find("kind"); it != j.end()) {
    if (it->is_null()) {
      p.kind = nullptr;
    } else if (auto k = it->is_string() ? parseProjectKind(it->get_ref<const std::string&>()) : std::nullopt) {
      p.kind = *k;
    } else {
      // p.kind stays absent, so the bad value is not written back by toJson.
      warn(warnings, "project", id, "kind " + describe(*it) + " is not a kind; read as text");
    }
  }
  p.folderId = detail::readNullableString(j, "folderId", "project", id, warnings);
  p.textColor = detail::readNullableString(j, "textColor", "project", id, warnings);
  p.fillColor = detail::readNullableString(j, "fillColor", "project", id, warnings);
  if (auto it = j.find("statusColors"); it != j.end()) {
    if (it->is_null()) {
      p.statusColors = nullptr;
    } else if (it->is_object()) {
      StatusColorMap colors;
      for (auto c = it->begin(); c != it->end(); ++c) {
        auto status = parseTaskStatus(c.key());
        // get_ref throws on a value of another type, so is_string has to be tested before it.
        if (status && c.value().is_string() && !c.value().get_ref<const std::string&>().empty()) {
          colors[*status] = c.value().get<std::string>();
        } else {
          warn(warnings, "project", id, "statusColors." + c.key() + " " + describe(c.value()) + " dropped");
        }
      }
      // Set even when every entry was dropped; toJson then writes the empty map as null.
      p.statusColors = std::move(colors);
    } else {
      warn(warnings, "project", id, "statusColors " + describe(*it) + " is not a map; dropped");
    }
  }
  p.dateKey = detail::readTriString(j, "dateKey", "project", id, warnings);
  if (auto it = j.find("content"); it != j.end()) p.content = *it;
  if (auto it = j.find("canvas"); it != j.end()) {
    if (it->is_null()) {
      p.canvas = nullptr;
    } else {
      p.canvas = *it;
    }
  }
  if (auto it = j.find("tasks"); it != j.end()) {
    if (it->is_array()) {
      for (const Json& row : *it) {
        auto task = taskFromJson(row, warnings);
        if (task.ok()) {
          p.tasks.push_back(std::move(task.value()));
        } else {
          warn(warnings, "project", id, "a task was skipped: " + task.message());
        }
      }
    } else {
      warn(warnings, "project", id, "tasks " + describe(*it) + " is not a list; dropped");
    }
  }
  bool haveUpdatedAt = false;
  if (auto it = j.find("createdAt"); it != j.end()) {
    if (auto at = detail::instantOf(*it)) {
      p.createdAt = *at;
    } else {
      warn(warnings, "project", id, "createdAt " + describe(*it) + " is not an instant; read as 0");
    }
  }
  if (auto it = j.find("updatedAt"); it != j.end()) {
    if (auto at = detail::instantOf(*it)) {
      p.updatedAt = *at;
      haveUpdatedAt = true;
    } else {
      warn(warnings, "project", id, "updatedAt " + describe(*it) + " is not an instant; read as createdAt");
    }
  }
  // createdAt must have been read by now. With createdAt 500 and updatedAt "x" both become 500; a
  // missing updatedAt does the same without a warning.
  if (!haveUpdatedAt) p.updatedAt = p.createdAt;
  p.deletedAt = detail::readTriInstant(j, "deletedAt", "project", id, warnings);
  // Every key read above must be listed. One left out would also land in extra_, and toJson could
  // then write back a value that was dropped here.
  p.extra_ = detail::extrasOf(j, {"id", "name", "kind", "folderId", "textColor", "fillColor", "statusColors", "dateKey",
                                  "content", "canvas", "tasks", "createdAt", "updatedAt", "deletedAt"});
  return p;
}

Json toJson(const Project& p, ProjectForm form) {
  Json out = Json::object();
  // Room first, and for the counts the mirror adds: a growing ordered object
  // copies its members (const keys).
  out.get_ref<Json::object_t&>().reserve(16 + p.extra_.size());
  out["id"] = p.id;
  out["name"] = p.name;
  // An absent kind matches neither test, so no member is written for it.
  if (p.kind.isNull()) out["kind"] = nullptr;
  if (p.kind.hasValue()) out["kind"] = toString(p.kind.value());
  out["folderId"] = detail::nullableString(p.folderId);
  out["textColor"] = detail::nullableString(p.textColor);
  out["fillColor"] = detail::nullableString(p.fillColor);
  if (p.statusColors.isPresent()) out["statusColors"] = statusColorsToJson(p.statusColors);
  detail::putTriString(out, "dateKey", p.dateKey);
  if (!p.content.is_null()) out["content"] = p.content;
  if (p.canvas.isNull()) out["canvas"] = nullptr;
  if (p.canvas.hasValue()) out["canvas"] = p.canvas.value();
  if (form == ProjectForm::kWithTasks) {
    Json tasks = Json::array();
    for (const Task& t : p.tasks) tasks.push_back(toJson(t));
    out["tasks"] = std::move(tasks);
  }
  out["createdAt"] = p.createdAt;
  out["updatedAt"] = p.updatedAt;
  detail::putTriInstant(out, "deletedAt", p.deletedAt);
  // Comes last so that extras follow the known members and cannot replace one already written.
  detail::appendExtras(out, p.extra_);
  return out;
}

}  // namespace velmora::store
