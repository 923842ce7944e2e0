// The five synced tables, described once: each remote column with the local
// record member it comes from and goes to, its type, and how each direction
// treats it. The app's row mapping (row_mapping.h) and velmora-cloud's table
// list (cloud/table_specs.cc) are both derived from this table, so a column
// added here reaches the push, the pull and the server's SQL together.
//
// Plain constexpr data with no dependencies: velmora-cloud includes it too.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace velmora::sync {

enum class ColumnType { kText, kJson, kBigint, kBoolean };

// How a push fills the remote column.
enum class PushRule {
  kField,          // the local member, null when absent
  kFieldOrTrue,    // the local member when it is a boolean, else true
  kUserId,         // the signed-in user
  kEntryTime,      // the outbox entry's time, not the record's
  kNull,           // always null
  kZero,           // always 0
  kBuilt,          // set by the code that builds the row (pictures)
};

// How a pull fills the local member.
enum class PullRule {
  kCopy,            // the column's value, null included
  kOmitNull,        // only when not null (absent locally otherwise)
  kEmptyTextNull,   // "" when null
  kTrueWhenNull,    // true when null
  kEmptyDocWhenNull,  // an empty document {type "doc", content []} when null
  kNone,            // not written locally (user_id; a task's deleted_at)
};

struct SyncColumn {
  std::string_view column;  // remote, snake case
  std::string_view field;   // local record member; empty when none
  ColumnType type;
  PushRule push;
  PullRule pull;
};

struct SyncTable {
  std::string_view name;  // remote table name, also the outbox's table name
  std::string_view key;   // row key within one user's rows, remote and local
  // Columns in the remote table's order, user_id included. Local records are
  // built in `pullOrder` member order.
  std::span<const SyncColumn> columns;
  std::span<const std::string_view> pullOrder;
};

namespace detail {

using C = SyncColumn;
using T = ColumnType;
using P = PushRule;
using L = PullRule;

inline constexpr SyncColumn kProjectColumns[] = {
    {"id", "id", T::kText, P::kField, L::kCopy},
    {"user_id", "", T::kText, P::kUserId, L::kNone},
    {"name", "name", T::kText, P::kField, L::kCopy},
    {"content", "content", T::kJson, P::kField, L::kEmptyDocWhenNull},
    {"canvas", "canvas", T::kJson, P::kField, L::kOmitNull},
    {"kind", "kind", T::kText, P::kField, L::kOmitNull},
    {"folder_id", "folderId", T::kText, P::kField, L::kCopy},
    {"text_color", "textColor", T::kText, P::kField, L::kCopy},
    {"fill_color", "fillColor", T::kText, P::kField, L::kCopy},
    {"status_colors", "statusColors", T::kJson, P::kField, L::kOmitNull},
    {"date_key", "dateKey", T::kText, P::kField, L::kOmitNull},
    {"created_at", "createdAt", T::kBigint, P::kField, L::kCopy},
    {"updated_at", "updatedAt", T::kBigint, P::kEntryTime, L::kCopy},
    {"deleted_at", "deletedAt", T::kBigint, P::kField, L::kCopy},
};
inline constexpr std::string_view kProjectOrder[] = {"id",           "name",    "kind",   "folderId",  "textColor",
                                                     "fillColor",    "statusColors", "dateKey", "content", "canvas",
                                                     "createdAt",    "updatedAt",    "deletedAt"};

inline constexpr SyncColumn kFolderColumns[] = {
    {"id", "id", T::kText, P::kField, L::kCopy},
    {"user_id", "", T::kText, P::kUserId, L::kNone},
    {"name", "name", T::kText, P::kField, L::kCopy},
    {"is_open", "isOpen", T::kBoolean, P::kFieldOrTrue, L::kTrueWhenNull},
    {"parent_id", "parentId", T::kText, P::kField, L::kCopy},
    {"created_at", "createdAt", T::kBigint, P::kField, L::kCopy},
    {"updated_at", "updatedAt", T::kBigint, P::kEntryTime, L::kCopy},
    {"deleted_at", "deletedAt", T::kBigint, P::kField, L::kCopy},
};
inline constexpr std::string_view kFolderOrder[] = {"id",        "name",      "isOpen",   "parentId",
                                                    "createdAt", "updatedAt", "deletedAt"};

inline constexpr SyncColumn kTaskColumns[] = {
    {"id", "id", T::kText, P::kField, L::kCopy},
    {"user_id", "", T::kText, P::kUserId, L::kNone},
    {"project_id", "projectId", T::kText, P::kField, L::kCopy},
    {"text", "text", T::kText, P::kField, L::kEmptyTextNull},
    {"mark_id", "markId", T::kText, P::kField, L::kEmptyTextNull},
    {"status", "status", T::kText, P::kField, L::kCopy},
    {"priority", "priority", T::kText, P::kField, L::kCopy},
    {"due_date", "dueDate", T::kBigint, P::kField, L::kCopy},
    {"due_has_time", "dueHasTime", T::kBoolean, P::kField, L::kOmitNull},
    {"created_at", "createdAt", T::kBigint, P::kField, L::kCopy},
    {"completed_at", "completedAt", T::kBigint, P::kField, L::kCopy},
    {"updated_at", "updatedAt", T::kBigint, P::kEntryTime, L::kCopy},
    // A pulled task with deleted_at set deletes the local row instead.
    {"deleted_at", "", T::kBigint, P::kNull, L::kNone},
};
inline constexpr std::string_view kTaskOrder[] = {"id",        "text",        "markId",    "status",   "priority",
                                                  "dueDate",   "dueHasTime",  "createdAt", "completedAt",
                                                  "updatedAt", "projectId"};

// Pictures: the push uploads the bytes and builds data, content_type and size;
// the pull rebuilds the data URL (row_mapping.h).
inline constexpr SyncColumn kImageColumns[] = {
    {"hash", "hash", T::kText, P::kField, L::kCopy},
    {"user_id", "", T::kText, P::kUserId, L::kNone},
    {"data", "data", T::kText, P::kBuilt, L::kNone},
    {"content_type", "", T::kText, P::kBuilt, L::kNone},
    {"size", "size", T::kBigint, P::kBuilt, L::kNone},
    {"created_at", "createdAt", T::kBigint, P::kField, L::kCopy},
    {"updated_at", "", T::kBigint, P::kEntryTime, L::kNone},
    {"deleted_at", "", T::kBigint, P::kNull, L::kNone},
};
inline constexpr std::string_view kImageOrder[] = {"hash", "data", "size", "createdAt"};

// A setting is a meta row {key, value}.
inline constexpr SyncColumn kSettingColumns[] = {
    {"key", "key", T::kText, P::kField, L::kCopy},
    {"user_id", "", T::kText, P::kUserId, L::kNone},
    {"value", "value", T::kJson, P::kField, L::kCopy},
    {"created_at", "", T::kBigint, P::kZero, L::kNone},
    {"updated_at", "", T::kBigint, P::kEntryTime, L::kNone},
    {"deleted_at", "", T::kBigint, P::kNull, L::kNone},
};
inline constexpr std::string_view kSettingOrder[] = {"key", "value"};

}  // namespace detail

// In pull order.
inline constexpr SyncTable kSyncTables[] = {
    {"projects", "id", detail::kProjectColumns, detail::kProjectOrder},
    {"folders", "id", detail::kFolderColumns, detail::kFolderOrder},
    {"tasks", "id", detail::kTaskColumns, detail::kTaskOrder},
    {"images", "hash", detail::kImageColumns, detail::kImageOrder},
    {"kv_settings", "key", detail::kSettingColumns, detail::kSettingOrder},
};

// nullptr for a name that is not a synced table.
constexpr const SyncTable* findSyncTable(std::string_view name) {
  for (const SyncTable& t : kSyncTables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The column whose local member is `field`, or nullptr.
constexpr const SyncColumn* columnForField(const SyncTable& table, std::string_view field) {
  for (const SyncColumn& c : table.columns) {
    if (c.field == field) return &c;
  }
  return nullptr;
}

constexpr std::string_view sqlType(ColumnType type) {
  switch (type) {
    case ColumnType::kJson: return "json";
    case ColumnType::kBigint: return "bigint";
    case ColumnType::kBoolean: return "boolean";
    case ColumnType::kText: break;
  }
  return "text";
}

}  // namespace velmora::sync
