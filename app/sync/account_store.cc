/*
 * Runs sign-in, sign-up and sign-out as a small state machine. A request first moves the state to
 * authenticating on the loop, then makes its network call on the worker, where the session is also
 * stored or cleared. The result is posted back to the loop, and there signedIn() or signedOut()
 * sets the final state. State changes pass through update(), which tells the listeners, while the
 * sync switch is thrown by signedIn() and signedOut() themselves.
 */
#include "app/sync/account_store.h"

namespace velmora::sync {

std::string_view toString(AccountStatus status) {
  switch (status) {
    case AccountStatus::kAuthenticating: return "authenticating";
    case AccountStatus::kSignedIn: return "signed-in";
    case AccountStatus::kSignedOut: break;
  }
  return "signed-out";
}

Json AccountState::toJson() const {
  Json j = Json::object();
  j["userId"] = userId ? Json(*userId) : Json(nullptr);
  j["email"] = email ? Json(*email) : Json(nullptr);
  j["status"] = std::string(velmora::sync::toString(status));
  j["lastError"] = lastError ? Json(std::string(velmora::sync::toString(*lastError))) : Json(nullptr);
  j["awaitingConfirmation"] = awaitingConfirmation;
  j["configured"] = configured;
  return j;
}

// `loop` must not be null, as it is dereferenced here. The three pointers are copied before
// `options` is moved because their members are declared ahead of options_; keep that order.
AccountStore::AccountStore(AccountStoreOptions options)
    : loop_(*options.loop),
      session_(options.session),
      api_(options.api),
      options_(std::move(options)),
      worker_(std::make_unique<Worker>()) {
  // A missing session or api counts as not configured, whatever the flag says, so the methods that
  // use them need to test only this.
  state_.configured = options_.configured && session_ && api_;
  if (!options_.log) options_.log = [](const std::string&) {};
}

AccountStore::~AccountStore() {
  *alive_ = false;
  // Goes after the flag is cleared, so results that still reach the loop find it false and are
  // dropped.
  worker_.reset();
}

std::function<void(std::function<void()>)> AccountStore::toLoop() {
  // The posted task holds a weak pointer and tests it on the loop, the thread that also destroys
  // the store, so the store cannot vanish between the test and the call.
  std::weak_ptr<bool> alive = alive_;
  return [this, alive](std::function<void()> fn) {
    loop_.post([alive, fn = std::move(fn)] {
      auto a = alive.lock();
      if (a && *a) fn();
    });
  };
}

void AccountStore::update(AccountState next) {
  const bool userChanged = next.userId != state_.userId;
  // An equal state notifies nobody. Otherwise userChanged runs before the general listener, and
  // both see the new state.
  if (next == state_) return;
  state_ = std::move(next);
  if (userChanged && options_.userChanged) options_.userChanged(state_.userId);
  if (options_.changed) options_.changed(state_);
}

void AccountStore::signedIn(const AuthUser& user) {
  AccountState next = state_;
  next.userId = user.id;
  next.email = user.email;
  next.status = AccountStatus::kSignedIn;
  next.lastError.reset();
  next.awaitingConfirmation = false;
  update(std::move(next));
  // Comes after update(), so listeners know the user before sync starts.
  if (options_.setSyncActive) options_.setSyncActive(true);
}

void AccountStore::signedOut(std::optional<AccountError> error, bool awaitingConfirmation) {
  // Read before the update clears it. A failed sign-in has no user at this point, so sync is not
  // switched off again for it.
  const bool wasSignedIn = state_.userId.has_value();
  AccountState next = state_;
  next.userId.reset();
  next.email.reset();
  next.status = AccountStatus::kSignedOut;
  next.lastError = error;
  next.awaitingConfirmation = awaitingConfirmation;
  update(std::move(next));
  if (wasSignedIn && options_.setSyncActive) options_.setSyncActive(false);
}

void AccountStore::initAuth() {
  if (initialised_ || !state_.configured) return;
  initialised_ = true;
  auto post = toLoop();
  // A refused renewal ends the session wherever it was noticed.
  session_->setEndedListener([this, post] {
    // Posted so that the state is touched only on the loop. The status is tested when the task
    // runs, so a late notice does not disturb a sign-in under way.
    post([this] {
      if (state_.status == AccountStatus::kSignedIn) signedOut(std::nullopt, false);
    });
  });
  if (auto user = session_->load()) signedIn(*user);
}

bool AccountStore::beginAuthenticating(const Done& done) {
  if (!state_.configured) {
    signedOut(AccountError::kNotConfigured, false);
    if (done) done();
    return false;
  }
  // A second request while one is running leaves the state alone; its `done` is still called.
  if (state_.status == AccountStatus::kAuthenticating) {
    if (done) done();
    return false;
  }
  // Another account's data must not mix with this one's outbox and cursor.
  if (state_.status == AccountStatus::kSignedIn) signedOut(std::nullopt, false);
  AccountState next = state_;
  next.status = AccountStatus::kAuthenticating;
  next.lastError.reset();
  next.awaitingConfirmation = false;
  update(std::move(next));
  return true;
}

void AccountStore::doSignIn(const std::string& email, const std::string& password, Done done) {
  if (!beginAuthenticating(done)) return;
  auto post = toLoop();
  worker_->post([this, post, email, password, done] {
    auto result = api_->signIn(email, password);
    // Stored before the result is posted, so the session is in place when signedIn() switches sync
    // on.
    if (result.ok()) session_->set(result.value());
    post([this, result, done] {
      if (result.ok()) {
        signedIn(result.value().user);
      } else {
        options_.log("[sync] sign-in failed: " + result.message());
        signedOut(classifyAuthError(result.message()), false);
      }
      if (done) done();
    });
  });
}

void AccountStore::doSignUp(const std::string& email, const std::string& password, Done done) {
  if (!beginAuthenticating(done)) return;
  auto post = toLoop();
  worker_->post([this, post, email, password, done] {
    auto result = api_->signUp(email, password);
    if (result.ok() && result.value().session) session_->set(*result.value().session);
    post([this, result, done] {
      if (!result.ok()) {
        options_.log("[sync] sign-up failed: " + result.message());
        signedOut(classifyAuthError(result.message()), false);
      } else if (result.value().session) {
        signedIn(result.value().session->user);
      } else {
        // The account was accepted but no session came with it, so the user stays signed out, with
        // awaitingConfirmation set and no error.
        signedOut(std::nullopt, true);
      }
      if (done) done();
    });
  });
}

void AccountStore::doSignOut(Done done) {
  if (!state_.configured) {
    if (done) done();
    return;
  }
  auto post = toLoop();
  worker_->post([this, post, done] {
    // The token has to be fetched before clear(). The local session is cleared even when there is
    // no token or the call fails, so signing out also works offline.
    if (auto token = session_->accessToken(); token.ok()) api_->signOut(token.value());  // errors ignored
    session_->clear();
    post([this, done] {
      signedOut(std::nullopt, false);
      if (done) done();
    });
  });
}

void AccountStore::clearError() {
  AccountState next = state_;
  next.lastError.reset();
  // Through update(), so nothing is announced when there was no error to clear.
  update(std::move(next));
}

}  // namespace velmora::sync
