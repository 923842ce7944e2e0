// The backup commands:
//
//   exportBackup {} -> the backup file's text (after the pending writes)
//   importBackup {text} -> null; replaces all data with the file's, then the
//     core reloads its state and emits "app:reload" for every page. Fails
//     with the version gate's messages or an "Invalid backup: …" one, and
//     then nothing has changed.
//   importBackupFile {path} -> null; importBackup of the file at `path`
//     (a regular file, or a link to one), read in chunks away from the core
//     loop. Fails as importBackup does, or with "Could not open the backup
//     file <path>: <reason>." / "Could not read the backup file …".
//   exportBackupFile {path} -> null; writes exportBackup's text to `path`,
//     replacing what is there only once the whole file is written. Fails
//     with "Export failed: …", and then `path` is as it was.
//
// Thread: register during start-up; commands run on the core loop.
#pragma once

#include <string_view>

#include "app/core/command_registry.h"
#include "app/store/project_store.h"

namespace velmora::store {

// Tells every page to reload from the core (after a backup import).
inline constexpr std::string_view kAppReloadEvent = "app:reload";

// REQUIRES: `store` outlives the registry's use of these commands.
void registerBackupCommands(core::CommandRegistry& registry, ProjectStore& store);

}  // namespace velmora::store
