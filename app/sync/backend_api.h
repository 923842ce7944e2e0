// The hosted backend's operations as the account and the sync engine use
// them (cloud/API.md): accounts, rows of the five synced tables, the
// "images" bucket. Each call blocks; failures are values whose message is the
// backend's own text (the account classifies it by its words) or, without a
// reply, "network error: …".
//
// BackendApi is the seam: HttpBackendApi speaks to a real server; tests of
// the engine's timing give it an in-process implementation.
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

// Where a page of a select starts: after the row (updatedAt, key), or, without
// a key, after every row with updated_at ≤ updatedAt.
struct PageStart {
  int64_t updatedAt = 0;
  std::optional<std::string> key;
};

// What came of a write. kRefused: the backend turned this content down for
// good (a 4xx answer other than 401, 408 and 429), so sending it again
// unchanged cannot succeed. kFailed: no answer, a 5xx, or a refusal that may
// pass later (an expired session, too many requests).
struct WriteOutcome {
  enum class Kind { kOk, kRefused, kFailed };
  Kind kind = Kind::kOk;
  std::string message;

  static WriteOutcome Ok() { return {}; }
  static WriteOutcome Refused(std::string m) { return {Kind::kRefused, std::move(m)}; }
  static WriteOutcome Failed(std::string m) { return {Kind::kFailed, std::move(m)}; }
  // From an HTTP exchange.
  static WriteOutcome Of(const Result<HttpReply>& reply);
  bool ok() const { return kind == Kind::kOk; }
  bool refused() const { return kind == Kind::kRefused; }
  Status status() const { return ok() ? Status::Ok() : Status::Error(message); }
};

class BackendApi {
 public:
  virtual ~BackendApi() = default;

  virtual Result<SessionTokens> signIn(const std::string& email, const std::string& password) const = 0;
  virtual Result<SignUpOutcome> signUp(const std::string& email, const std::string& password) const = 0;
  // Revokes the session's tokens at the backend.
  virtual Status signOut(const std::string& accessToken) const = 0;

  // At most `limit` rows after `start`, ordered by (updated_at, key).
  virtual Result<std::vector<Json>> selectPage(const std::string& table, const PageStart& start,
                                               size_t limit) const = 0;
  // One request, one transaction at the backend.
  virtual WriteOutcome upsertRows(const std::string& table, const Json& rows) const = 0;
  // Sets updated_at and deleted_at of the caller's rows with these keys.
  virtual Status markDeleted(const std::string& table, const std::vector<std::string>& ids, int64_t at) const = 0;

  virtual WriteOutcome uploadObject(const std::string& path, const std::string& bytes,
                                    const std::string& contentType) const = 0;
  // nullopt when the object does not exist.
  virtual Result<std::optional<DownloadedObject>> downloadObject(const std::string& path) const = 0;
  virtual Status removeObject(const std::string& path) const = 0;

  // Every row whose updated_at is greater than `after`, page by page.
  Result<std::vector<Json>> selectRows(const std::string& table, int64_t after) const;
};

class HttpBackendApi final : public BackendApi {
 public:
  HttpBackendApi(const BackendHttp& http, AuthSession& session) : http_(http), session_(session) {}

  Result<SessionTokens> signIn(const std::string& email, const std::string& password) const override;
  Result<SignUpOutcome> signUp(const std::string& email, const std::string& password) const override;
  Status signOut(const std::string& accessToken) const override;
  Result<std::vector<Json>> selectPage(const std::string& table, const PageStart& start,
                                       size_t limit) const override;
  WriteOutcome upsertRows(const std::string& table, const Json& rows) const override;
  Status markDeleted(const std::string& table, const std::vector<std::string>& ids, int64_t at) const override;
  WriteOutcome uploadObject(const std::string& path, const std::string& bytes,
                            const std::string& contentType) const override;
  Result<std::optional<DownloadedObject>> downloadObject(const std::string& path) const override;
  Status removeObject(const std::string& path) const override;

 private:
  Result<HttpReply> authorized(HttpRequest request) const { return session_.sendAuthorized(std::move(request)); }

  const BackendHttp& http_;
  AuthSession& session_;
};

}  // namespace velmora::sync
