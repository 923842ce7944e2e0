// The account session kept on the device: <dataDir>/session.json.
//
// The file holds the access and refresh tokens, so it is readable by its
// owner only (0600): it is written to a new file created with that mode and
// renamed over the old one, and a file found with wider permissions is
// narrowed before it is read. Its contents are never logged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::sync {

struct AuthUser {
  std::string id;
  std::string email;
  bool operator==(const AuthUser&) const = default;
};

struct SessionTokens {
  std::string accessToken;
  std::string refreshToken;
  int64_t expiresAt = 0;  // Unix seconds
  AuthUser user;
  bool operator==(const SessionTokens&) const = default;
};

inline constexpr const char* kSessionFileName = "session.json";

// The backend's session object ({access_token, refresh_token, expires_at,
// user {id, email}}) — also the file's form.
Result<SessionTokens> sessionFromJson(const Json& j);
Json toJson(const SessionTokens& session);
Result<AuthUser> userFromJson(const Json& j);

// nullopt when there is no file; an error when it cannot be read or parsed.
Result<std::optional<SessionTokens>> readSessionFile(const std::string& path);
// Atomically replaces the file; the new file is created with mode 0600.
Status writeSessionFile(const std::string& path, const SessionTokens& session);
// Removing a missing file is not an error.
Status removeSessionFile(const std::string& path);

}  // namespace velmora::sync
