#include "app/store/backup_commands.h"

namespace velmora::store {

void registerBackupCommands(core::CommandRegistry& registry, ProjectStore& store) {
  ProjectStore* s = &store;
  core::CommandSpec exportCommand;
  exportCommand.name = "exportBackup";
  exportCommand.performAsync = [s](const Json&, core::CommandSpec::Reply reply) {
    s->exportBackup([reply = std::move(reply)](Result<std::string> text) {
      if (text.ok()) {
        reply(core::InvokeResult::success(Json(std::move(text.value()))));
      } else {
        reply(core::InvokeResult::failure("Export failed: " + text.message()));
      }
    });
  };
  registry.add(std::move(exportCommand));

  registry.add(core::CommandSpec{"importBackup", {core::ArgSpec{"text", core::ArgType::kString}}, [s](const Json& a) {
    Status imported = s->importBackup(a.at("text").get_ref<const std::string&>());
    if (!imported.ok()) throw core::CommandError(imported.message());
    return Json();
  }});
}

}  // namespace velmora::store
