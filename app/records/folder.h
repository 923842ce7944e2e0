// Folder: one node of the project tree.
//
// JSON form: id, name, isOpen, parentId, createdAt, updatedAt (when present),
// deletedAt (when present), then unknown members (`extra_`) in their order.
//
// Reading (folderFromJson) is lenient; only a non-object or a missing /
// non-string `id` is an error:
//   name        non-string -> "Untitled Folder"
//   isOpen      absent -> true; otherwise by JS truth
//   parentId    string -> value; absent (old rows), null or other -> null
//   createdAt   number -> value; else 0
//   updatedAt, deletedAt   absent / null kept; number kept; other -> absent
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/records/read_warnings.h"
#include "app/records/tri_state.h"

namespace velmora::store {

inline constexpr std::string_view kUntitledFolder = "Untitled Folder";
inline constexpr std::string_view kImportedFolder = "Imported";  // chat import's fallback name

struct Folder {
  std::string id;
  std::string name;
  bool isOpen = true;
  std::optional<std::string> parentId;  // nullopt: top level
  int64_t createdAt = 0;
  TriState<int64_t> updatedAt;  // only on upgraded or synced rows
  TriState<int64_t> deletedAt;  // a value: in the trash
  velmora::Json extra_ = velmora::Json::object();

  bool isLive() const { return !deletedAt.hasValue(); }
  bool isTrashed() const { return deletedAt.hasValue(); }

  bool operator==(const Folder&) const = default;
};

// A new folder: random id, name trimmed or `fallbackName`, open, createdAt =
// nowMs, no updatedAt / deletedAt members.
Folder newFolder(std::string_view name, std::optional<std::string> parentId, int64_t nowMs,
                 std::string_view fallbackName = kUntitledFolder);

Result<Folder> folderFromJson(const velmora::Json& j, ReadWarnings* warnings = nullptr);
velmora::Json toJson(const Folder& folder);

}  // namespace velmora::store
