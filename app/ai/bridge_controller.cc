/*
 * Reduces each store notification to a snapshot of four values and acts only when it differs from
 * the previous one, ending in a start or a stop of the bridge. `last_` holds what was seen and
 * `serving_` what was started with success, so a failed start is not tried again until a watched
 * value changes.
 */
#include "app/ai/bridge_controller.h"

#include "app/ai/tool_catalog.h"

namespace velmora::ai {

McpBridgeController::McpBridgeController(store::ProjectStore& store, core::CommandRegistry& registry, Log log)
    : store_(store), registry_(registry), log_(std::move(log)) {
  subscription_ = store_.subscribe([this](const Json&) { onStoreChanged(); });
  onStoreChanged();  // the store may have loaded already
}

McpBridgeController::~McpBridgeController() { store_.unsubscribe(subscription_); }

void McpBridgeController::onStoreChanged() {
  const store::StoreState& state = store_.state();
  Watched now{state.settings.mcp.enabled, state.settings.mcp.port, state.settings.mcp.token, state.hydrated};
  if (last_ == now) return;
  // Recorded before any command runs, so a notification that arrives meanwhile with the same
  // values returns at the comparison above.
  last_ = now;
  if (!now.hydrated) return;
  if (now.enabled && !now.token.empty()) {
    start(Serving{now.port, now.token});
  } else {
    stop();
  }
}

void McpBridgeController::start(const Serving& wanted) {
  if (serving_ && *serving_ != wanted) stop();
  // The catalogue goes first; if it is refused, the bridge is not started.
  if (!invoke("mcp_set_catalog", Json{{"catalog", catalogText()}})) return;
  if (!invoke("mcp_start", Json{{"port", wanted.port}, {"token", wanted.token}})) return;
  serving_ = wanted;
}

void McpBridgeController::stop() {
  serving_.reset();
  invoke("mcp_stop", Json::object());
}

bool McpBridgeController::invoke(const std::string& command, const Json& args) {
  if (!registry_.has(command)) {
    if (log_) log_("MCP bridge: the command " + command + " is not available");
    return false;
  }
  core::InvokeResult r = registry_.invoke(command, args);
  if (!r.ok && log_) log_("MCP bridge: " + r.error);
  return r.ok;
}

}  // namespace velmora::ai
