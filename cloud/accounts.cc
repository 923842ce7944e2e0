/*
 * Handles sign-up, password sign-in, token refresh, logout, email confirmation and the check of
 * access tokens. Handlers read a JSON body or a bearer header, work on a pooled connection, and
 * return JSON or throw an ApiError. Session tokens are handed to the client in plain form while
 * the table stores their digests, so every lookup first turns the given token into its key.
 * Sessions are written inside the caller's transaction and exist only once it commits. Password
 * hashing is slow and limited to a few slots, so it runs while no connection is held.
 */
#include "cloud/accounts.h"

#include <sodium.h>

#include <cctype>
#include <optional>
#include <semaphore>
#include <pqxx/nontransaction>
#include <pqxx/transaction>

#include "cloud/crypto.h"
#include "cloud/json_body.h"
#include "cloud/log.h"

namespace velmora::cloud {

namespace {

constexpr int64_t kAccessLifetimeMs = 3600LL * 1000;
// The LL suffix is needed: the product is 2,592,000,000, more than a 32-bit int can hold.
constexpr int64_t kRefreshLifetimeMs = 30LL * 24 * 3600 * 1000;
// Counted in bytes, unlike the minimum length at sign-up, which counts characters.
constexpr size_t kMaxPasswordBytes = 1024;

// Each Argon2id hash takes 64 MiB for a moment; a burst of sign-ins waits
// here instead of taking all the memory.
std::counting_semaphore<> g_hashing_slots(4);

// Holds one of the four slots for its scope and gives it back even if hashing throws. Four hashes
// at once need about 256 MiB.
class HashingSlot {
 public:
  HashingSlot() { g_hashing_slots.acquire(); }
  ~HashingSlot() { g_hashing_slots.release(); }
};

// An empty email_confirmed_at means that the address is not confirmed. The password hash is kept
// out of this struct, so UserJson cannot send it to a client.
struct UserRow {
  std::string id;
  std::string email;
  int64_t created_at = 0;
  std::optional<int64_t> email_confirmed_at;
};

ApiError InvalidToken() { return ApiError(401, "invalid_token", "Invalid or expired access token"); }
ApiError InvalidCredentials() { return ApiError(400, "invalid_credentials", "Invalid login credentials"); }

// sodium_bin2hex also writes a terminating zero, so the buffer is one character longer and
// pop_back removes it: 32 bytes need 65 characters and return 64.
std::string Hex(const std::string& bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.pop_back();
  return out;
}

// Tokens are looked up by the hex text of their digest.
std::string TokenKey(const std::string& token) { return Hex(Sha256(token)); }

// The query behind the row has to return all four columns under these names.
UserRow ReadUser(const pqxx::row& row) {
  UserRow u;
  u.id = row["id"].as<std::string>();
  u.email = row["email"].as<std::string>();
  u.created_at = row["created_at"].as<int64_t>();
  if (!row["email_confirmed_at"].is_null()) u.email_confirmed_at = row["email_confirmed_at"].as<int64_t>();
  return u;
}

nlohmann::ordered_json UserJson(const UserRow& u) {
  nlohmann::ordered_json j;
  j["id"] = u.id;
  j["email"] = u.email;
  j["created_at"] = u.created_at;
  j["email_confirmed_at"] = u.email_confirmed_at ? nlohmann::ordered_json(*u.email_confirmed_at) : nullptr;
  return j;
}

// Adds a session next to the ones the user already has, so several devices can be signed in. The
// caller must commit before it sends the result; otherwise the client would hold tokens that the
// database does not know.
nlohmann::ordered_json IssueSession(pqxx::work& txn, const UserRow& user) {
  std::string access = RandomToken();
  std::string refresh = RandomToken();
  int64_t now = NowMs();
  txn.exec_params(
      "INSERT INTO auth_sessions (user_id, access_hash, access_expires_at, refresh_hash, refresh_expires_at,"
      " created_at) VALUES ($1, decode($2, 'hex'), $3, decode($4, 'hex'), $5, $6)",
      user.id, TokenKey(access), now + kAccessLifetimeMs, TokenKey(refresh), now + kRefreshLifetimeMs, now);
  // Sessions nobody can refresh any more go with the next sign-in.
  txn.exec_params("DELETE FROM auth_sessions WHERE user_id = $1 AND refresh_expires_at < $2", user.id, now);
  nlohmann::ordered_json j;
  j["access_token"] = access;
  j["refresh_token"] = refresh;
  j["token_type"] = "bearer";
  j["expires_in"] = kAccessLifetimeMs / 1000;
  // The client gets whole seconds while the table keeps milliseconds. With now at
  // 1,700,000,000,500 this is 1,700,003,600, the half second being cut off.
  j["expires_at"] = (now + kAccessLifetimeMs) / 1000;
  j["user"] = UserJson(user);
  return j;
}

std::string NormalizeEmail(std::string email) {
  size_t b = 0, e = email.size();
  while (b < e && std::isspace(static_cast<unsigned char>(email[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(email[e - 1]))) --e;
  email = email.substr(b, e - b);
  for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return email;
}

bool ValidEmail(const std::string& email) {
  if (email.size() < 3 || email.size() > 254) return false;
  size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string::npos) return false;
  std::string domain = email.substr(at + 1);
  if (domain.empty() || domain.front() == '.' || domain.back() == '.' || domain.find('.') == std::string::npos ||
      domain.find("..") != std::string::npos)
    return false;
  for (unsigned char c : email)
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"' || c == ',' || c == ';' || c == '\\')
      return false;
  return true;
}

// Counts the bytes that do not continue a UTF-8 character, those not of the form 10xxxxxx. Five
// "é" take ten bytes but count as 5, too few for a password.
size_t CodePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

struct Credentials {
  std::string email;
  std::string password;
};

Credentials ReadCredentials(const std::string& body) {
  nlohmann::json j = ParseJsonObject(body);
  Credentials c{NormalizeEmail(RequireString(j, "email")), RequireString(j, "password")};
  // Checked here so that the limit holds for both sign-up and sign-in, before any hashing.
  if (c.password.size() > kMaxPasswordBytes) throw BadRequest("Password is too long (at most 1024 bytes)");
  return c;
}

}  // namespace

// Returns an empty string when there is no usable token, which callers answer with 401. The scheme
// is matched in any case and extra spaces are skipped: "bearer   abc" gives "abc". The minimum of
// 8 is the seven characters of "bearer " plus one.
std::string BearerToken(const std::string& authorization) {
  if (authorization.size() < 8) return {};
  std::string scheme = authorization.substr(0, 7);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "bearer ") return {};
  size_t start = authorization.find_first_not_of(' ', 7);
  return start == std::string::npos ? std::string() : authorization.substr(start);
}

// The dummy hash is made once from a random token. Sign-in checks against it when the address is
// unknown, so that this case costs a password check too.
Accounts::Accounts(PgPool& pool, const Config& config)
    : pool_(pool), config_(config), dummy_hash_(HashPassword(RandomToken())) {}

ApiResponse Accounts::SignUp(const std::string& body) {
  Credentials c = ReadCredentials(body);
  if (!ValidEmail(c.email))
    throw ApiError(422, "invalid_email", "Unable to validate email address: invalid format");
  if (CodePoints(c.password) < 6)
    throw ApiError(422, "weak_password", "Password should be at least 6 characters");
  // Hashing is slow on purpose; no connection is held meanwhile.
  std::string hash = [&] {
    HashingSlot slot;
    return HashPassword(c.password);
  }();
  // An empty confirmation means that none is required. It decides the rest: the user is stored as
  // confirmed now, with no confirmation hash, and gets a session at once. Otherwise the session in
  // the answer is null.
  std::string confirmation = config_.require_email_confirmation ? RandomToken() : std::string();
  int64_t now = NowMs();
  std::string now_text = std::to_string(now);
  std::string confirmation_key = confirmation.empty() ? std::string() : TokenKey(confirmation);

  auto conn = pool_.Acquire();
  pqxx::work txn(*conn);
  pqxx::result r = txn.exec_params(
      "INSERT INTO users (email, password_hash, created_at, email_confirmed_at, confirmation_hash)"
      " VALUES ($1, $2, $3, $4, decode($5, 'hex')) ON CONFLICT (email) DO NOTHING"
      " RETURNING id, email, created_at, email_confirmed_at",
      c.email, hash, now, confirmation.empty() ? now_text.c_str() : nullptr,
      confirmation.empty() ? nullptr : confirmation_key.c_str());
  // ON CONFLICT DO NOTHING makes a taken address return no row instead of a database error, also
  // when two sign-ups for it run at the same time.
  if (r.empty()) throw ApiError(422, "user_already_exists", "User already registered");
  UserRow user = ReadUser(r[0]);
  nlohmann::ordered_json out;
  out["user"] = UserJson(user);
  out["session"] = confirmation.empty() ? IssueSession(txn, user) : nlohmann::ordered_json(nullptr);
  // User and session are committed together, so a failure before this point leaves neither behind.
  // The confirmation token is logged only afterwards, when the user it belongs to exists.
  txn.commit();
  if (!confirmation.empty() && config_.log_confirmation_links)
    Log("confirm " + user.email + ": /auth/v1/verify?token=" + confirmation);
  return JsonResponse(200, out.dump());
}

ApiResponse Accounts::SignInWithPassword(const std::string& body) {
  Credentials c = ReadCredentials(body);
  int64_t now = NowMs();
  // Failures newer than this count against the address. With a window of 900 seconds and 5
  // attempts, five failures in the last 900,000 ms refuse the sixth try. The widening to 64 bits
  // comes before the multiplication, which could overflow an int.
  int64_t window_start = now - int64_t{config_.sign_in_window_seconds} * 1000;
  std::optional<UserRow> user;
  std::string hash;
  {
    // The scope ends before the hashing, which returns the connection to the pool while this
    // request waits for a slot.
    auto conn = pool_.Acquire();
    pqxx::nontransaction txn(*conn);
    int64_t failures = txn.exec_params("SELECT count(*) FROM sign_in_failures WHERE email = $1 AND at > $2",
                                       c.email, window_start)[0][0]
                           .as<int64_t>();
    // Thrown before the password is checked and before anything is written, so refused attempts do
    // not add failures and do not extend the block.
    if (failures >= config_.sign_in_attempts)
      throw ApiError(429, "over_request_rate_limit", "Too many sign-in attempts, try again later");
    pqxx::result r = txn.exec_params(
        "SELECT id, email, created_at, email_confirmed_at, password_hash FROM users WHERE email = $1", c.email);
    if (!r.empty()) {
      user = ReadUser(r[0]);
      hash = r[0]["password_hash"].as<std::string>();
    }
  }
  bool ok = [&] {
    HashingSlot slot;
    // The password check stands on the left so that it runs for unknown addresses as well;
    // has_value then turns the result into a failure. Swapped, the operator would skip the
    // hashing.
    return VerifyPassword(user ? hash : dummy_hash_, c.password) && user.has_value();
  }();

  auto conn = pool_.Acquire();
  pqxx::work txn(*conn);
  if (!ok) {
    txn.exec_params("DELETE FROM sign_in_failures WHERE email = $1 AND at <= $2", c.email, window_start);
    txn.exec_params("INSERT INTO sign_in_failures (email, at) VALUES ($1, $2)", c.email, now);
    // The commit has to come before the throw, or the rollback would discard the failure just
    // recorded. The delete above removes the rows of this address that have left the window.
    txn.commit();
    throw InvalidCredentials();
  }
  // Reached only with the right password, so a wrong one gets the general error even for an
  // unconfirmed address. This throw leaves the earlier failures in place.
  if (config_.require_email_confirmation && !user->email_confirmed_at)
    throw ApiError(400, "email_not_confirmed", "Email not confirmed");
  txn.exec_params("DELETE FROM sign_in_failures WHERE email = $1", c.email);
  nlohmann::ordered_json session = IssueSession(txn, *user);
  txn.commit();
  return JsonResponse(200, session.dump());
}

// Changes the session row in place instead of adding one. The access token is replaced together
// with the refresh token, so the former one stops working even if its hour is not over.
ApiResponse Accounts::Refresh(const std::string& body) {
  nlohmann::json j = ParseJsonObject(body);
  std::string old_refresh = RequireString(j, "refresh_token");
  std::string access = RandomToken();
  std::string refresh = RandomToken();
  int64_t now = NowMs();
  auto conn = pool_.Acquire();
  pqxx::work txn(*conn);
  // Rotation: the used refresh token stops working in the same statement
  // that issues its successor, so a replayed one finds nothing.
  pqxx::result r = txn.exec_params(
      "UPDATE auth_sessions s SET access_hash = decode($2, 'hex'), access_expires_at = $3,"
      " refresh_hash = decode($4, 'hex'), refresh_expires_at = $5"
      " FROM users u WHERE s.refresh_hash = decode($1, 'hex') AND s.refresh_expires_at > $6 AND u.id = s.user_id"
      " RETURNING u.id, u.email, u.created_at, u.email_confirmed_at",
      TokenKey(old_refresh), TokenKey(access), now + kAccessLifetimeMs, TokenKey(refresh), now + kRefreshLifetimeMs,
      now);
  // An unknown, already used or expired refresh token all end here, with the same answer.
  if (r.empty()) throw ApiError(400, "invalid_grant", "Invalid Refresh Token: Refresh Token Not Found");
  txn.commit();
  nlohmann::ordered_json s;
  s["access_token"] = access;
  s["refresh_token"] = refresh;
  s["token_type"] = "bearer";
  s["expires_in"] = kAccessLifetimeMs / 1000;
  s["expires_at"] = (now + kAccessLifetimeMs) / 1000;
  s["user"] = UserJson(ReadUser(r[0]));
  return JsonResponse(200, s.dump());
}

// Deletes the whole session row, so its refresh token ends with it; the user's other sessions
// stay. An expired access token gets 401 and deletes nothing.
ApiResponse Accounts::Logout(const std::string& authorization) {
  std::string token = BearerToken(authorization);
  if (token.empty()) throw InvalidToken();
  auto conn = pool_.Acquire();
  // A single statement needs no explicit transaction: nontransaction lets it take effect at once,
  // without a commit.
  pqxx::nontransaction txn(*conn);
  pqxx::result r = txn.exec_params(
      "DELETE FROM auth_sessions WHERE access_hash = decode($1, 'hex') AND access_expires_at > $2 RETURNING 1",
      TokenKey(token), NowMs());
  if (r.empty()) throw InvalidToken();
  // A 204 answer has no body, so the content type set by JsonResponse is cleared.
  ApiResponse out = JsonResponse(204, "");
  out.content_type.clear();
  return out;
}

ApiResponse Accounts::CurrentUser(const std::string& authorization) {
  std::string token = BearerToken(authorization);
  if (token.empty()) throw InvalidToken();
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  pqxx::result r = txn.exec_params(
      "SELECT u.id, u.email, u.created_at, u.email_confirmed_at FROM auth_sessions s JOIN users u ON u.id = s.user_id"
      " WHERE s.access_hash = decode($1, 'hex') AND s.access_expires_at > $2",
      TokenKey(token), NowMs());
  if (r.empty()) throw InvalidToken();
  return JsonResponse(200, UserJson(ReadUser(r[0])).dump());
}

// Setting confirmation_hash to NULL in the same statement makes the token work once; a second use
// finds no row. The answer holds the user but no session, so the client still has to sign in.
ApiResponse Accounts::Verify(const std::string& token) {
  if (token.empty()) throw BadRequest("The confirmation link has no token");
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  pqxx::result r = txn.exec_params(
      "UPDATE users SET email_confirmed_at = $2, confirmation_hash = NULL WHERE confirmation_hash = decode($1, 'hex')"
      " RETURNING id, email, created_at, email_confirmed_at",
      TokenKey(token), NowMs());
  if (r.empty()) throw NotFound("The confirmation link is invalid or was already used");
  nlohmann::ordered_json out;
  out["user"] = UserJson(ReadUser(r[0]));
  return JsonResponse(200, out.dump());
}

// Returns the id of the user who owns the session, or throws 401 for a missing, unknown or expired
// token.
std::string Accounts::Authenticate(const std::string& authorization) {
  std::string token = BearerToken(authorization);
  if (token.empty()) throw InvalidToken();
  auto conn = pool_.Acquire();
  pqxx::nontransaction txn(*conn);
  pqxx::result r = txn.exec_params(
      "SELECT user_id FROM auth_sessions WHERE access_hash = decode($1, 'hex') AND access_expires_at > $2",
      TokenKey(token), NowMs());
  if (r.empty()) throw InvalidToken();
  return r[0][0].as<std::string>();
}

// Builds a header value so that the check is the same as for requests. An empty token leaves just
// "Bearer ", which is too short and gives false. Only ApiError means false; other exceptions, such
// as a lost database connection, go on to the caller.
bool Accounts::AccessTokenLive(const std::string& access_token) {
  try {
    return !Authenticate("Bearer " + access_token).empty();
  } catch (const ApiError&) {
    return false;
  }
}

}  // namespace velmora::cloud
