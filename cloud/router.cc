/*
 * Maps a request to the account, row, bucket or stream operation behind it and turns failures into
 * error responses. Handle wraps Dispatch, which checks the API key and picks an area by the first
 * two path segments. The area methods check path and method, authenticate where they need a user
 * id, and delegate the work. They signal errors by throwing, and Handle chooses the status.
 * Realtime differs in that its response describes a stream to open.
 */
#include "cloud/router.h"

#include <sodium.h>

#include <pqxx/except>

#include "cloud/log.h"

namespace velmora::cloud {

namespace {

ApiError MethodNotAllowed() { return ApiError(405, "method_not_allowed", "Method not allowed for this path"); }

// sodium_memcmp takes the same time wherever the bytes differ, so timing does not show how much of
// a key was right. It reads the same number of bytes from both sides, hence the size check first.
bool KeyMatches(const std::string& sent, const std::string& expected) {
  return sent.size() == expected.size() && sodium_memcmp(sent.data(), expected.data(), sent.size()) == 0;
}

// Absent and empty parameters look the same to the caller; look in r.query directly where the
// difference matters.
std::string QueryValue(const ApiRequest& r, const char* name) {
  auto it = r.query.find(name);
  return it == r.query.end() ? std::string() : it->second;
}

// The first line of a database message, for a client error it caused.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.rfind("ERROR:", 0) == 0) line = line.substr(line.find_first_not_of(' ', 6));
  return line;
}

}  // namespace

// Being noexcept, it must turn exceptions into responses here, as one that escaped would end the
// process. The pqxx handlers have to stay ahead of the std::exception one, which would otherwise
// catch their errors too.
ApiResponse Router::Handle(const ApiRequest& request) noexcept {
  try {
    return Dispatch(request);
  } catch (const ApiError& e) {
    return ErrorResponse(e.status(), e.code(), e.what());
  } catch (const pqxx::broken_connection& e) {
    Log(std::string("database unreachable: ") + e.what());
    return ErrorResponse(503, "unavailable", "The database is unavailable, try again later");
  } catch (const pqxx::sql_error& e) {
    // Class 22 (bad data) and 23 (constraints) come from what the client sent.
    const std::string& state = e.sqlstate();
    // A prefix test on the five-character SQLSTATE: 23505, a unique violation, becomes a 400,
    // while 42P01, an undefined table, is logged and answered with a 500.
    if (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0)
      return ErrorResponse(400, "bad_request", "Invalid row: " + FirstLine(e.what()));
    Log(std::string("database error on ") + request.method + " " + request.path + ": " + FirstLine(e.what()));
    return ErrorResponse(500, "internal", "Internal server error");
  } catch (const std::exception& e) {
    Log(std::string("error on ") + request.method + " " + request.path + ": " + e.what());
    return ErrorResponse(500, "internal", "Internal server error");
  } catch (...) {
    return ErrorResponse(500, "internal", "Internal server error");
  }
}

bool Router::StreamStillAuthorized(const std::string& access_token) noexcept {
  try {
    return accounts_.AccessTokenLive(access_token);
  } catch (const std::exception&) {
    // A database hiccup does not end streams; the next ping asks again.
    return true;
  }
}

ApiResponse Router::Dispatch(const ApiRequest& request) {
  const auto& s = request.segments;
  // Answered before the key check and without using the database, so a probe needs no credentials.
  if (s.size() == 1 && s[0] == "health") {
    if (request.method != "GET") throw MethodNotAllowed();
    return JsonResponse(200, "{\"ok\":true}");
  }
  std::string key = request.api_key;
  // A confirmation link is opened from a mail, which cannot send headers.
  if (key.empty() && s.size() == 3 && s[0] == "auth" && s[2] == "verify") key = QueryValue(request, "apikey");
  // Comes before the path is resolved, so a wrong key gets 401 even for a path that does not
  // exist.
  if (!KeyMatches(key, config_.publishable_key)) throw ApiError(401, "invalid_api_key", "Invalid API key");
  if (s.size() >= 2 && s[1] == "v1") {
    if (s[0] == "auth") return Auth(request);
    if (s[0] == "rest") return Rest(request);
    if (s[0] == "storage") return Storage(request);
    if (s[0] == "realtime") return Realtime(request);
  }
  throw NotFound("No such path: " + request.path);
}

ApiResponse Router::Auth(const ApiRequest& r) {
  const auto& s = r.segments;
  if (s.size() != 3) throw NotFound("No such path: " + r.path);
  const std::string& op = s[2];
  // Called inside each branch, after the operation is recognised: an unknown operation is a 404, a
  // known one with the wrong method a 405.
  auto require = [&](const char* method) {
    if (r.method != method) throw MethodNotAllowed();
  };
  if (op == "signup") {
    require("POST");
    return accounts_.SignUp(r.body);
  }
  if (op == "token") {
    require("POST");
    // A missing grant_type arrives as an empty string and ends in the BadRequest below.
    std::string grant = QueryValue(r, "grant_type");
    if (grant == "password") return accounts_.SignInWithPassword(r.body);
    if (grant == "refresh_token") return accounts_.Refresh(r.body);
    throw BadRequest("grant_type must be password or refresh_token");
  }
  if (op == "logout") {
    require("POST");
    return accounts_.Logout(r.authorization);
  }
  if (op == "user") {
    require("GET");
    return accounts_.CurrentUser(r.authorization);
  }
  if (op == "verify") {
    require("GET");
    return accounts_.Verify(QueryValue(r, "token"));
  }
  throw NotFound("No such path: " + r.path);
}

// Three segments read a table and four run an operation on it. Path and method are settled before
// Authenticate, so a mistyped path is reported as such even without a valid token.
ApiResponse Router::Rest(const ApiRequest& r) {
  const auto& s = r.segments;
  if (s.size() < 3 || s.size() > 4) throw NotFound("No such path: " + r.path);
  const TableSpec* table = FindTable(s[2]);
  if (!table) throw NotFound("Unknown table: " + s[2]);
  if (s.size() == 3) {
    if (r.method != "GET") throw MethodNotAllowed();
    std::string user = accounts_.Authenticate(r.authorization);
    Rows::SelectPage page;
    page.updated_after = QueryValue(r, "updated_after");
    page.limit = QueryValue(r, "limit");
    // Set only when the parameter is present, so an empty after_key stays distinct from none at
    // all.
    if (auto key = r.query.find("after_key"); key != r.query.end()) page.after_key = key->second;
    return rows_.Select(*table, user, page);
  }
  const std::string& op = s[3];
  // "delete" exists for push_subscriptions alone; on other tables it is an unknown path. The last
  // return of this method relies on this check, as only "delete" can still reach it.
  if (op != "upsert" && op != "mark" && !(op == "delete" && table->name == "push_subscriptions"))
    throw NotFound("No such path: " + r.path);
  if (r.method != "POST") throw MethodNotAllowed();
  std::string user = accounts_.Authenticate(r.authorization);
  if (op == "upsert") return rows_.Upsert(*table, user, r.body);
  if (op == "mark") return rows_.Mark(*table, user, r.body);
  return rows_.DeletePushSubscription(user, r.body);
}

ApiResponse Router::Storage(const ApiRequest& r) {
  const auto& s = r.segments;
  // storage / v1 / object / <bucket> / <user id> / <name>
  if (s.size() != 6 || s[2] != "object") throw NotFound("No such path: " + r.path);
  if (r.method != "PUT" && r.method != "POST" && r.method != "GET" && r.method != "DELETE") throw MethodNotAllowed();
  std::string user = accounts_.Authenticate(r.authorization);
  if (r.method == "GET") return bucket_.Get(user, s[3], s[4], s[5]);
  if (r.method == "DELETE") return bucket_.Remove(user, s[3], s[4], s[5]);
  // PUT and POST both end here, since the method check above lets nothing else through.
  return bucket_.Put(user, s[3], s[4], s[5], r.content_type, r.body);
}

// Opens nothing itself: it fills in the user id and token that describe the stream and leaves the
// rest of the response at its defaults.
ApiResponse Router::Realtime(const ApiRequest& r) {
  const auto& s = r.segments;
  if (s.size() != 3 || s[2] != "stream") throw NotFound("No such path: " + r.path);
  if (r.method != "GET") throw MethodNotAllowed();
  std::string user = accounts_.Authenticate(r.authorization);
  std::string channel = QueryValue(r, "channel");
  // A channel without the prefix is a malformed request, while a well-formed one naming someone
  // else is forbidden. For user "u1" only "sync:u1" passes both checks.
  if (channel.rfind("sync:", 0) != 0) throw BadRequest("channel must be sync:<user id>");
  if (channel != "sync:" + user) throw Forbidden("You can only listen to your own channel");
  ApiResponse out;
  out.stream_user_id = user;
  // Carried along because StreamStillAuthorized needs the token to check an open stream again
  // later.
  out.stream_access_token = BearerToken(r.authorization);
  return out;
}

}  // namespace velmora::cloud
