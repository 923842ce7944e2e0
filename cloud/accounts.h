// E-mail and password accounts and their sessions. Thread-safe: every call
// takes its own pooled connection; no state is kept between requests, so any
// instance can answer any request.
//
// Access tokens live one hour, refresh tokens thirty days and are rotated on
// use; only their SHA-256 digests are stored. Error messages are worded so the
// app's classifier recognises them ("Invalid login credentials", "User already
// registered", "Password should be at least 6 characters").
#pragma once

#include <string>

#include "cloud/api_types.h"
#include "cloud/config.h"
#include "cloud/pg_pool.h"

namespace velmora::cloud {

class Accounts {
 public:
  Accounts(PgPool& pool, const Config& config);

  ApiResponse SignUp(const std::string& body);
  ApiResponse SignInWithPassword(const std::string& body);
  ApiResponse Refresh(const std::string& body);
  ApiResponse Logout(const std::string& authorization);
  ApiResponse CurrentUser(const std::string& authorization);
  ApiResponse Verify(const std::string& token);

  // The user id of a live access token in an "Authorization: Bearer" header;
  // throws ApiError 401 invalid_token otherwise.
  std::string Authenticate(const std::string& authorization);
  // Whether the bearer token of a running stream is still live.
  bool AccessTokenLive(const std::string& access_token);

 private:
  PgPool& pool_;
  const Config& config_;
  const std::string dummy_hash_;  // verified against for unknown addresses, so both cost the same
};

// "Bearer <token>" → token; empty when the header has another form.
std::string BearerToken(const std::string& authorization);

}  // namespace velmora::cloud
