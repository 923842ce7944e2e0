// Task queries as commands, answered from the store's current state:
//
//   decomposeBuckets {now?} -> {overdue: [item], soon: [item]} over every task
//     of every live project in store order (daily pages included); an item is
//     the task's JSON with `projectId`, `projectName` and, while
//     showTaskContext is on and the task has one, `context` {heading, level}.
//     `now` defaults to the core clock.
//   decomposeCounts {now?} -> {overdue: n, soon: n}: the sizes of those lists
//   sectionMap {projectId} -> {taskId: {heading, level}}; {} for an unknown project
//   documentTaskOrder {projectId} -> [taskId] in the order of their first
//     highlight in the document; [] for an unknown project
//   mentionBacklinks {taskId} -> [{projectId, projectName, count}]
//
// Thread: register during start-up; commands run on the core loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/core/command_registry.h"
#include "app/store/project_store.h"

namespace velmora::views {

struct ViewCommandDeps {
  store::ProjectStore* store = nullptr;
  std::function<int64_t()> now;
  // The UI language in use ("en" or "ru"), for name ordering.
  std::function<std::string()> language;
};

// REQUIRES: the store outlives the registry's use of these commands.
void registerViewCommands(core::CommandRegistry& registry, ViewCommandDeps deps);

}  // namespace velmora::views
