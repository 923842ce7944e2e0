/*
 * Keeps one set of session tokens in memory and on disk, and supplies a usable access token to
 * requests. sendAuthorized() takes its token from accessToken(), which goes through refresh() when
 * the expiry is near; a 401 answer leads to refresh() as well. Two mutexes divide the work:
 * refreshMu_ lets one refresh run at a time, and mu_ covers only short reads and writes of the
 * session. Where both are held, refreshMu_ is taken first.
 */
#include "app/sync/auth_session.h"

namespace velmora::sync {

namespace {
constexpr int64_t kRefreshMarginSeconds = 60;
}

AuthSession::AuthSession(const BackendHttp& http, std::string filePath, const core::Clock& clock, Log log)
    : http_(http), filePath_(std::move(filePath)), clock_(clock), log_(std::move(log)) {}

std::optional<AuthUser> AuthSession::load() {
  auto read = readSessionFile(filePath_);
  std::lock_guard lock(mu_);
  if (!read.ok()) {
    // A failed read also drops a session already in memory, but leaves the file where it is.
    log_("[sync] the saved session cannot be used: " + read.message());
    session_.reset();
    return std::nullopt;
  }
  session_ = std::move(read.value());
  if (!session_) return std::nullopt;
  return session_->user;
}

std::optional<AuthUser> AuthSession::user() const {
  std::lock_guard lock(mu_);
  if (!session_) return std::nullopt;
  return session_->user;
}

void AuthSession::set(SessionTokens session) {
  Status written = writeSessionFile(filePath_, session);
  // A failed write is only logged: the session still works from memory, but the file does not hold
  // it for the next load().
  if (!written.ok()) log_("[sync] the session could not be saved: " + written.message());
  std::lock_guard lock(mu_);
  session_ = std::move(session);
}

void AuthSession::clear() {
  {
    std::lock_guard lock(mu_);
    session_.reset();
  }
  Status removed = removeSessionFile(filePath_);
  if (!removed.ok()) log_("[sync] " + removed.message());
}

void AuthSession::setEndedListener(std::function<void()> listener) {
  std::lock_guard lock(mu_);
  ended_ = std::move(listener);
}

void AuthSession::endSession() {
  std::function<void()> ended;
  {
    std::lock_guard lock(mu_);
    // With no session left there is nothing to end, so the listener hears of each ended session at
    // most once.
    if (!session_) return;
    session_.reset();
    // Copied under the lock and called after its release, because mu_ is not recursive and the
    // listener may call user() or clear(). refresh() still holds refreshMu_ at that point, so the
    // listener must not start a refresh on the same thread.
    ended = ended_;
  }
  removeSessionFile(filePath_);
  if (ended) ended();
}

Result<std::string> AuthSession::accessToken() {
  std::string token;
  bool stale = false;
  {
    std::lock_guard lock(mu_);
    if (!session_) return Result<std::string>::Error("not signed in");
    token = session_->accessToken;
    // expiresAt is in seconds and the clock in milliseconds. With expiresAt 1000, a clock at
    // 945000 leaves 55 s, which is stale; at 940000 it leaves 60 s, which is not. An expiresAt of
    // 0 or less never counts as stale here, so such a token is replaced only after a 401.
    stale = session_->expiresAt > 0 && session_->expiresAt - clock_.nowMs() / 1000 < kRefreshMarginSeconds;
  }
  if (!stale) return token;
  return refresh(token);
}

Result<std::string> AuthSession::refresh(const std::string& staleAccessToken) {
  std::lock_guard refreshing(refreshMu_);
  std::string refreshToken;
  {
    std::lock_guard lock(mu_);
    if (!session_) return Result<std::string>::Error("not signed in");
    // Another thread refreshed while this one waited.
    if (session_->accessToken != staleAccessToken) return session_->accessToken;
    refreshToken = session_->refreshToken;
  }
  HttpRequest request;
  request.method = "POST";
  request.path = "/auth/v1/token?grant_type=refresh_token";
  request.contentType = "application/json";
  request.body = Json{{"refresh_token", refreshToken}}.dump();
  auto reply = http_.send(request);
  if (!reply.ok()) return reply.status();
  if (!reply.value().ok()) {
    const long status = reply.value().status;
    // A wrong publishable key is the build's fault, not the session's.
    if ((status == 400 || status == 401 || status == 403) && reply.value().errorCode() != "invalid_api_key") {
      log_("[sync] the session ended: " + reply.value().errorMessage());
      endSession();
      return Result<std::string>::Error("not signed in: the session has ended");
    }
    return Result<std::string>::Error(reply.value().errorMessage());
  }
  Json j = Json::parse(reply.value().body, nullptr, false);
  auto session = sessionFromJson(j);
  if (!session.ok()) return Result<std::string>::Error("the refreshed session is malformed: " + session.message());
  // Copied now because set() below takes the session by move.
  std::string token = session.value().accessToken;
  {
    std::lock_guard lock(mu_);
    // If clear() has emptied session_ by this check, the new tokens are dropped instead of signing
    // the user in again.
    if (!session_) return Result<std::string>::Error("not signed in");
  }
  set(std::move(session.value()));
  return token;
}

Result<HttpReply> AuthSession::sendAuthorized(HttpRequest request) {
  auto token = accessToken();
  if (!token.ok()) return token.status();
  request.bearer = token.value();
  auto reply = http_.send(request);
  // Transport failures, statuses other than 401 and a rejected key go back to the caller as they
  // are. The request is repeated once at most, so a second 401 is returned too.
  if (!reply.ok() || reply.value().status != 401 || reply.value().errorCode() == "invalid_api_key") return reply;
  auto fresh = refresh(token.value());
  if (!fresh.ok()) return fresh.status();
  request.bearer = fresh.value();
  return http_.send(request);
}

}  // namespace velmora::sync
