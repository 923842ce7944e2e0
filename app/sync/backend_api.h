// The hosted backend's operations as the account and the sync engine use
// them (cloud/API.md): accounts, rows of the five synced tables, the
// "images" bucket. Each call blocks; failures are values whose message is the
// backend's own text (the account classifies it by its words) or, without a
// reply, "network error: …".
//
// Thread: worker threads only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/sync/auth_session.h"
#include "app/sync/backend_http.h"
#include "app/sync/session_file.h"

namespace velmora::sync {

struct SignUpOutcome {
  AuthUser user;
  std::optional<SessionTokens> session;  // none while the address awaits confirmation
};

struct DownloadedObject {
  std::string bytes;
  std::string contentType;
};

class BackendApi {
 public:
  BackendApi(const BackendHttp& http, AuthSession& session) : http_(http), session_(session) {}

  Result<SessionTokens> signIn(const std::string& email, const std::string& password) const;
  Result<SignUpOutcome> signUp(const std::string& email, const std::string& password) const;
  // Revokes the session's tokens at the backend.
  Status signOut(const std::string& accessToken) const;

  // Rows whose updated_at is greater than `after`, ordered by updated_at.
  Result<std::vector<Json>> selectRows(const std::string& table, int64_t after) const;
  // One request, one transaction at the backend.
  Status upsertRows(const std::string& table, const Json& rows) const;
  // Sets updated_at and deleted_at of the caller's rows with these keys.
  Status markDeleted(const std::string& table, const std::vector<std::string>& ids, int64_t at) const;

  Status uploadObject(const std::string& path, const std::string& bytes, const std::string& contentType) const;
  // nullopt when the object does not exist.
  Result<std::optional<DownloadedObject>> downloadObject(const std::string& path) const;
  Status removeObject(const std::string& path) const;

 private:
  Result<HttpReply> authorized(HttpRequest request) const { return session_.sendAuthorized(std::move(request)); }

  const BackendHttp& http_;
  AuthSession& session_;
};

}  // namespace velmora::sync
