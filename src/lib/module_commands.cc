#include "src/lib/module_commands.h"

#include "src/lib/platform_commands.h"
#include "src/lib/store_module.h"
#include "src/mcp_bridge/mcp_commands.h"

namespace velmora::lib {

void registerModuleCommands(AppContext& app) {
  registerPlatformCommands(app, makeLinuxPlatformServices());
  installDocuments(app, installStore(app));

  // Tool calls reach the page as "mcp:request"; it answers with mcp_respond.
  auto& mcp = app.own(std::make_unique<mcp_bridge::McpState>());
  mcp_bridge::registerMcpCommands(app.registry(), mcp, mcp_bridge::postToLoop(app.loop(), [&app](const mcp_bridge::McpRequest& request) {
                                    app.events().emit("mcp:request", request.toEventPayload());
                                  }));
}

}  // namespace velmora::lib
