// AccountStore: who is signed in, and the sign-in / sign-up / sign-out
// operations of the settings' account section.
//
// A session found on the device at start (initAuth), a successful sign-in
// and a sign-up that returns a session make the state signed-in and switch
// sync on (setSyncActive true); signing out, or the backend refusing to
// renew the session, make it signed-out and switch sync off. Failures are
// kept as an account error code (auth_errors.h); nothing is thrown.
//
// Thread: every method on the core loop; network calls run on the worker
// and their results come back to the loop. `done` callbacks run on the loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/event_loop.h"
#include "app/core/json.h"
#include "app/sync/auth_errors.h"
#include "app/sync/auth_session.h"
#include "app/sync/backend_api.h"
#include "app/sync/worker.h"

namespace velmora::sync {

enum class AccountStatus { kSignedOut, kAuthenticating, kSignedIn };
std::string_view toString(AccountStatus status);  // "signed-out", "authenticating", "signed-in"

struct AccountState {
  std::optional<std::string> userId;
  std::optional<std::string> email;
  AccountStatus status = AccountStatus::kSignedOut;
  std::optional<AccountError> lastError;
  bool awaitingConfirmation = false;
  bool configured = false;

  Json toJson() const;  // {userId, email, status, lastError, awaitingConfirmation, configured}
  bool operator==(const AccountState&) const = default;
};

struct AccountStoreOptions {
  core::EventLoop* loop = nullptr;
  AuthSession* session = nullptr;  // null when not configured
  const BackendApi* api = nullptr;  // null when not configured
  bool configured = false;
  // Switches sync on or off (StoreDatabase::setSyncActive).
  std::function<void(bool)> setSyncActive;
  // The signed-in user changed (the engine's triggers follow it).
  std::function<void(const std::optional<std::string>&)> userChanged;
  // Every change of the state.
  std::function<void(const AccountState&)> changed;
  std::function<void(const std::string&)> log;
};

class AccountStore {
 public:
  using Done = std::function<void()>;
  explicit AccountStore(AccountStoreOptions options);
  ~AccountStore();

  const AccountState& state() const { return state_; }

  // Once per process, only when configured: a saved session signs in.
  void initAuth();
  void doSignIn(const std::string& email, const std::string& password, Done done = {});
  void doSignUp(const std::string& email, const std::string& password, Done done = {});
  void doSignOut(Done done = {});
  void clearError();

 private:
  void update(AccountState next);
  void signedIn(const AuthUser& user);
  void signedOut(std::optional<AccountError> error, bool awaitingConfirmation);
  // Shared start of sign-in and sign-up: false (and `done` called) when the
  // request cannot go ahead.
  bool beginAuthenticating(const Done& done);
  // Runs `fn` on the loop unless the store is gone.
  std::function<void(std::function<void()>)> toLoop();

  core::EventLoop& loop_;
  AuthSession* session_;
  const BackendApi* api_;
  AccountStoreOptions options_;
  AccountState state_;
  bool initialised_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Worker> worker_;
};

}  // namespace velmora::sync
