// The result shapes of the tools, members in contract order:
//   ProjectSummary   {id, name, folderId, kind, taskCount, createdAt, updatedAt}
//   TaskSummary      {id, projectId, text, status, priority, dueDate, completedAt}
//   folder           {id, name, parentId}
//   deletion receipt {id, deleted: true}
#pragma once

#include <string_view>

#include "app/core/json.h"
#include "app/records/folder.h"
#include "app/records/project.h"
#include "app/records/task.h"

namespace velmora::ai {

Json projectSummary(const store::Project& project);
// `zone`: the settings zone, for a date-only due date.
Json taskSummary(const store::Task& task, std::string_view projectId, std::string_view zone);
Json folderResult(const store::Folder& folder);
Json deletionReceipt(std::string_view id);

}  // namespace velmora::ai
