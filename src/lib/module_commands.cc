/*
 * Assembles the program on one AppContext, in an order that lets later steps use earlier results:
 * platform commands, the installed store, a document search built on that store, sync, and last
 * the tool bridge. The bridge's executor needs both the store's projects and the search, so it
 * must come after them.
 */
#include "src/lib/module_commands.h"

#include <iostream>
#include <memory>
#include <string>

#include "app/ai/bridge_controller.h"
#include "app/ai/tool_calls.h"
#include "app/ai/tool_executor.h"
#include "app/documents/search_service.h"

#include "src/lib/platform_commands.h"
#include "src/lib/install_library.h"
#include "src/lib/install_sync.h"
#include "src/mcp_bridge/mcp_commands.h"

namespace velmora::lib {

void registerModuleCommands(AppContext& app) {
  registerPlatformCommands(app, makeLinuxPlatformServices());
  InstalledStore store = installStore(app);
  std::shared_ptr<documents::SearchService> search = installDocuments(app, store);
  installSync(app, store);

  // Tool calls run on the core loop, where the executor answers them through
  // mcp_respond; the controller starts and stops the bridge from the settings.
  auto log = [](const std::string& line) { std::cerr << line << std::endl; };
  auto& executor = app.own(std::make_unique<ai::ToolExecutor>(store.projects, *search));
  auto& mcp = app.own(std::make_unique<mcp_bridge::McpState>());
  mcp_bridge::registerMcpCommands(
      app.registry(), mcp,
      mcp_bridge::postToLoop(app.loop(), [&executor, &app, search, log](const mcp_bridge::McpRequest& request) {
        ai::answerToolCall(executor, app.registry(), request.requestId, request.name, request.args, log);
      }));
  app.own(std::make_unique<ai::McpBridgeController>(store.projects, app.registry(), log));
}

}  // namespace velmora::lib
