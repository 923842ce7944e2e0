// The account and the sync engine of one data directory, wired to the core
// loop, the store's database, the event bus and the command registry.
//
// Commands (the settings' account section and the page's triggers):
//   getAccountState {} -> account state (account_store.h)
//   getSyncStatus {} -> {status, lastSyncedAt, lastError}
//   signIn {email, password}, signUp {email, password} -> account state once
//     the attempt ended (a failure is the state's lastError, not an error)
//   signOut {} -> account state once signed out
//   clearAuthError {} -> account state
//   syncNow {} -> sync status once the run ended (at once when none started)
//   syncWindowFocused {}, syncOnline {online}, syncPageVisible {visible} -> null
// Events: "account:changed" (account state), "sync:status" (sync status).
//
// Thread: construct and call start() before the loop starts or on it;
// shutdown() on the loop before it stops; destroy after it stopped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/command_registry.h"
#include "app/core/event_bus.h"
#include "app/core/event_loop.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/account_store.h"
#include "app/sync/auth_session.h"
#include "app/sync/backend_api.h"
#include "app/sync/backend_config.h"
#include "app/sync/backend_http.h"
#include "app/sync/sync_engine.h"
#include "app/sync/sync_status_store.h"

namespace velmora::sync {

struct SyncModuleOptions {
  core::EventLoop* loop = nullptr;
  core::EventBus* events = nullptr;  // optional
  store::StoreDatabase* database = nullptr;
  store::ProjectStore* store = nullptr;
  std::string dataDir;
  BackendConfig backend;
  bool realtime = true;
  std::function<void(const std::string&)> log;  // empty: stderr
  // The backend to talk to; null: the hosted backend at `backend` over HTTP.
  // Tests of the engine's timing give an in-process one.
  const BackendApi* api = nullptr;
};

class SyncModule {
 public:
  explicit SyncModule(SyncModuleOptions options);
  ~SyncModule();

  void registerCommands(core::CommandRegistry& registry);
  // Posts initAuth to the loop (the saved session signs in).
  void start();
  void shutdown();

  AccountStore& account() { return *account_; }
  SyncEngine& engine() { return *engine_; }
  SyncStatusStore& status() { return *status_; }
  AuthSession& session() { return *session_; }

 private:
  SyncModuleOptions options_;
  std::unique_ptr<BackendHttp> http_;
  std::unique_ptr<AuthSession> session_;
  std::unique_ptr<BackendApi> ownApi_;
  const BackendApi* api_ = nullptr;
  std::unique_ptr<SyncStatusStore> status_;
  std::unique_ptr<SyncEngine> engine_;
  std::unique_ptr<AccountStore> account_;
};

}  // namespace velmora::sync
