/*
 * Exposes the store's backup export and import as registry commands. Three of them are
 * asynchronous: the store gets a callback that owns the reply and answers once the work ends.
 * importBackup alone runs synchronously and reports failure by throwing.
 */
#include "app/store/backup_commands.h"

namespace velmora::store {

void registerBackupCommands(core::CommandRegistry& registry, ProjectStore& store) {
  // The handlers outlive this call, so they capture a copy of this pointer rather than anything
  // local.
  ProjectStore* s = &store;
  core::CommandSpec exportCommand;
  exportCommand.name = "exportBackup";
  exportCommand.performAsync = [s](const Json&, core::CommandSpec::Reply reply) {
    // The reply moves into the callback, since the handler may return before the store has
    // finished.
    s->exportBackup([reply = std::move(reply)](Result<std::string> text) {
      if (text.ok()) {
        reply(core::InvokeResult::success(Json(std::move(text.value()))));
      } else {
        reply(core::InvokeResult::failure("Export failed: " + text.message()));
      }
    });
  };
  registry.add(std::move(exportCommand));

  core::CommandSpec exportFileCommand;
  exportFileCommand.name = "exportBackupFile";
  exportFileCommand.args = {core::ArgSpec{"path", core::ArgType::kString}};
  exportFileCommand.performAsync = [s](const Json& a, core::CommandSpec::Reply reply) {
    s->exportBackupFile(a.at("path").get<std::string>(), [reply = std::move(reply)](const Status& written) {
      reply(written.ok() ? core::InvokeResult::success(Json())
                         : core::InvokeResult::failure("Export failed: " + written.message()));
    });
  };
  registry.add(std::move(exportFileCommand));

  // The text is borrowed, not copied, which spares a second copy of a large backup; the import's
  // status is back before the arguments go away.
  registry.add(core::CommandSpec{"importBackup", {core::ArgSpec{"text", core::ArgType::kString}}, [s](const Json& a) {
                                   Status imported = s->importBackup(a.at("text").get_ref<const std::string&>());
                                   if (!imported.ok()) throw core::CommandError(imported.message());
                                   return Json();
                                 }});

  core::CommandSpec importFileCommand;
  importFileCommand.name = "importBackupFile";
  importFileCommand.args = {core::ArgSpec{"path", core::ArgType::kString}};
  importFileCommand.performAsync = [s](const Json& a, core::CommandSpec::Reply reply) {
    s->importBackupFile(a.at("path").get<std::string>(), [reply = std::move(reply)](const Status& imported) {
      // The store's message goes out without a prefix, unlike the "Export failed: " of the export
      // commands.
      reply(imported.ok() ? core::InvokeResult::success(Json()) : core::InvokeResult::failure(imported.message()));
    });
  };
  registry.add(std::move(importFileCommand));
}

}  // namespace velmora::store
