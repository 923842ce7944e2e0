// The store's actions and queries as commands of the registry, with their
// argument schemas. Arguments are named as the actions' parameters in lower
// camel case; records and partial records are passed whole (`patch`, `task`).
//
//   getSnapshot {tasks?: bool = true} -> the mirror state (store_state.h;
//     projects without content; without tasks when `tasks` is false)
//   getAllTasks {after?: id, limit?: n} -> {tasks: {projectId: [tasks]}, next}:
//     the projects of both lists in id order, those after `after`, until at
//     least `limit` tasks are in (all when absent); `next` is the id to pass
//     as `after` for the rest, or null at the end. Id order, not list order,
//     so that a project moved between two calls is neither missed nor sent twice
//   getProjectContent {id} -> {content, canvas} of a live or trashed project, or null
//   getToasts {} -> [{id, message, tone}]; showToast {message, tone?}; dismissToast {id}
//   hydrate, applyRemoteSync, flushPendingWrites {} -> null; they complete in the
//     background and announce themselves through "store:changed"
//   hasPendingWrite {id} -> boolean
//   every action -> null, except addProject, addFolder, ensureDailyNote -> id;
//     addProjectsWithContent, addTask, convertTaskToProject -> id or null
//
// Values the records cannot hold (an unknown kind, status or view, a malformed
// date key, an unknown time zone, a patch member of the wrong type) fail the
// call with a message and change nothing. Unknown ids do nothing.
//
// Thread: register during start-up; commands run on the core loop.
#pragma once

#include "app/core/command_registry.h"
#include "app/store/project_store.h"

namespace velmora::store {

// REQUIRES: `store` outlives the registry's use of these commands.
void registerStoreCommands(core::CommandRegistry& registry, ProjectStore& store);

}  // namespace velmora::store
