// The local effect of each repository write, run synchronously on the
// writer thread against stored JSON rows. LocalProjectRepository queues
// these; OutboxProjectRepository queues them followed by its outbox entries.
//
// Functions described as one transaction open their own; the others are a
// single row written in one statement or read-modify-written in one
// transaction. "Update" functions do nothing when the row is missing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"
#include "app/db/rows.h"

namespace velmora::store::writes {

using Warn = std::function<void(const std::string&)>;

// The meta keys of the user's orders.
inline constexpr std::string_view kProjectOrderKey = "projectOrder";
std::string taskOrderKey(std::string_view projectId);                    // "taskOrder:" + id
std::string folderOrderKey(const std::optional<std::string>& parentId);  // "folderOrder:" + id or "root"

// Sets `members` (an object) on the existing row; nothing when it is missing.
Status updateRow(Database& db, Table table, std::string_view key, const Json& members);

// One transaction: put the project row, replace the project's task rows.
Status upsertProject(Database& db, const Json& projectRow, const std::vector<Json>& taskRows);
Status deleteProject(Database& db, std::string_view id);
Status putTasks(Database& db, const std::vector<Json>& taskRows);
Status deleteFolder(Database& db, std::string_view id);
// One transaction. `fromContent` null: the source project is not touched.
Status moveTask(Database& db, std::string_view taskId, std::string_view fromId, std::string_view toId,
                const Json* fromContent, const Json& toContent, int64_t at, const Warn& warn);
Status convertTaskToProject(Database& db, const Json& newProjectRow, std::string_view sourceId,
                            const Json& sourceContent, std::string_view taskId, const Json& projectOrder,
                            const Json& activeProjectId, int64_t now);

// One transaction over projects, tasks, folders, meta and images.
Status replaceAllRows(Database& db, const std::vector<Json>& projects, const std::vector<Json>& tasks,
                      const std::vector<Json>& folders, const std::vector<Json>& meta,
                      const std::vector<Json>& images);

}  // namespace velmora::store::writes
