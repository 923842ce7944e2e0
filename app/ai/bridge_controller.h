// Starts and stops the MCP bridge from the settings once the store has
// loaded. It watches `mcp.enabled`, `mcp.port`, `mcp.token` and `hydrated`;
// whenever one of them changes (and once when loading ends): enabled with a
// token -> set the catalogue and start the bridge on that port with that
// token; otherwise -> stop it. It talks to the bridge only through the
// commands mcp_set_catalog, mcp_start and mcp_stop, so the core does not
// depend on the server. A failure is logged as "MCP bridge: <error>" and has
// no other effect.
//
// A bridge that runs keeps its port and token across a later mcp_start, so
// when the port or token change while the bridge stays enabled, the
// controller stops it before starting it again: the old token must not stay
// accepted.
//
// Core thread only; the store and the registry must outlive the controller.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/command_registry.h"
#include "app/store/project_store.h"

namespace velmora::ai {

class McpBridgeController {
 public:
  using Log = std::function<void(const std::string&)>;

  McpBridgeController(store::ProjectStore& store, core::CommandRegistry& registry, Log log);
  ~McpBridgeController();
  McpBridgeController(const McpBridgeController&) = delete;
  McpBridgeController& operator=(const McpBridgeController&) = delete;

 private:
  struct Watched {
    bool enabled = false;
    int port = 0;
    std::string token;
    bool hydrated = false;
    bool operator==(const Watched&) const = default;
  };
  struct Serving {
    int port = 0;
    std::string token;
    bool operator==(const Serving&) const = default;
  };

  void onStoreChanged();
  void start(const Serving& wanted);
  void stop();
  bool invoke(const std::string& command, const Json& args);

  store::ProjectStore& store_;
  core::CommandRegistry& registry_;
  Log log_;
  int subscription_ = 0;
  std::optional<Watched> last_;
  std::optional<Serving> serving_;  // what the last successful start asked for
};

}  // namespace velmora::ai
