// The signed-in session shared by the account and the sync engine: the
// tokens in memory, mirrored in the session file, refreshed before they
// expire and once more when the backend rejects an access token.
//
// When the backend refuses the refresh token (the session was revoked or has
// expired), the session ends: the file is removed and the ended listener is
// told (on the calling thread; the listener posts to the core loop).
//
// Thread safety: every method may be called from any thread; the tokens are
// guarded by a mutex that is never held during a request.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/core/clock.h"
#include "app/core/status.h"
#include "app/sync/backend_http.h"
#include "app/sync/session_file.h"

namespace velmora::sync {

class AuthSession {
 public:
  using Log = std::function<void(const std::string&)>;
  AuthSession(const BackendHttp& http, std::string filePath, const core::Clock& clock, Log log);

  // Reads the session file into memory; an unreadable file counts as no
  // session (logged without its contents).
  std::optional<AuthUser> load();
  std::optional<AuthUser> user() const;
  // Replaces the session in memory and on disk.
  void set(SessionTokens session);
  // Forgets the session and removes the file.
  void clear();
  void setEndedListener(std::function<void()> listener);

  // Sends with the session's access token; refreshes it first when it
  // expires within a minute, and once more when the backend answers 401.
  // Fails without a session, or when there is no network.
  Result<HttpReply> sendAuthorized(HttpRequest request);
  // A currently valid access token (refreshed when needed).
  Result<std::string> accessToken();
  // After the backend rejected `rejectedToken`: a fresh one (unless another
  // thread refreshed already). Ends the session when the refresh is refused.
  Result<std::string> refreshAfterRejection(const std::string& rejectedToken) { return refresh(rejectedToken); }

  const BackendHttp& http() const { return http_; }

 private:
  Result<std::string> refresh(const std::string& staleAccessToken);
  void endSession();

  const BackendHttp& http_;
  std::string filePath_;
  const core::Clock& clock_;
  Log log_;
  mutable std::mutex mu_;
  std::optional<SessionTokens> session_;  // GUARDED_BY(mu_)
  std::function<void()> ended_;           // GUARDED_BY(mu_)
  std::mutex refreshMu_;                  // one refresh at a time
};

}  // namespace velmora::sync
