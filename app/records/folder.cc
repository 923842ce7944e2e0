/*
 * Creates folders, reads them from JSON rows and writes them back. Reading repairs odd members and
 * reports most repairs through the optional warnings, so one bad field does not lose the folder.
 * Members it does not know travel in extra_ from folderFromJson to toJson and so survive a round
 * trip.
 */
#include "app/records/folder.h"

#include <utility>

#include "app/records/new_id.h"
#include "app/records/project.h"
#include "app/records/record_json.h"
#include "app/records/settings.h"

namespace velmora::store {

using detail::describe;
using detail::warn;

Folder newFolder(std::string_view name, std::optional<std::string> parentId, int64_t nowMs,
                 std::string_view fallbackName) {
  Folder f;
  f.id = newId();
  f.name = nameOr(name, fallbackName);
  f.isOpen = true;
  f.parentId = std::move(parentId);
  f.createdAt = nowMs;
  return f;
}

Result<Folder> folderFromJson(const Json& j, ReadWarnings* warnings) {
  if (!j.is_object()) return Result<Folder>::Error("folder row is not an object");
  // The id is settled first because every later warning names the row by it.
  auto idIt = j.find("id");
  if (idIt == j.end() || !idIt->is_string()) return Result<Folder>::Error("folder row has no string id");

  Folder f;
  f.id = idIt->get<std::string>();
  // Any string is kept as it stands, even an empty one; the fallback is for a missing or
  // non-string name.
  if (auto it = j.find("name"); it != j.end() && it->is_string()) {
    f.name = it->get<std::string>();
  } else {
    f.name = kUntitledFolder;
    warn(warnings, "folder", f.id,
         "name " + (it == j.end() ? std::string("missing") : describe(*it)) + "; read as \"Untitled Folder\"");
  }
  // A row without isOpen shows expanded, like a new folder.
  if (auto it = j.find("isOpen"); it != j.end()) {
    if (!it->is_boolean()) warn(warnings, "folder", f.id, "isOpen " + describe(*it) + " read by its truth");
    // A present null is not the same as an absent member: it warns and reads as false, while
    // absence keeps the default true.
    f.isOpen = jsTruthy(*it);
  }
  // Rows from the first schema have no parentId: top level.
  f.parentId = detail::readNullableString(j, "parentId", "folder", f.id, warnings);
  // An absent createdAt stays 0 without a warning; only a present value that cannot be read is
  // reported.
  if (auto it = j.find("createdAt"); it != j.end()) {
    if (auto at = detail::instantOf(*it)) {
      f.createdAt = *at;
    } else {
      warn(warnings, "folder", f.id, "createdAt " + describe(*it) + " is not an instant; read as 0");
    }
  }
  f.updatedAt = detail::readTriInstant(j, "updatedAt", "folder", f.id, warnings);
  f.deletedAt = detail::readTriInstant(j, "deletedAt", "folder", f.id, warnings);
  // This list has to name each member read above. One left out would also land in extra_ and be
  // handed to appendExtras on writing.
  f.extra_ = detail::extrasOf(j, {"id", "name", "isOpen", "parentId", "createdAt", "updatedAt", "deletedAt"});
  return f;
}

Json toJson(const Folder& f) {
  Json out = Json::object();
  out["id"] = f.id;
  out["name"] = f.name;
  out["isOpen"] = f.isOpen;
  out["parentId"] = detail::nullableString(f.parentId);
  out["createdAt"] = f.createdAt;
  detail::putTriInstant(out, "updatedAt", f.updatedAt);
  detail::putTriInstant(out, "deletedAt", f.deletedAt);
  detail::appendExtras(out, f.extra_);
  return out;
}

}  // namespace velmora::store
