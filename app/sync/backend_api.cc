/*
 * Turns account, row and image operations into HTTP requests and their replies into typed results.
 * Signing up, in and out goes straight to BackendHttp, while the other requests pass through
 * AuthSession, which adds and renews the access token. Replies without a 2xx status become a
 * Status with the backend's message or, for upserts and uploads, a WriteOutcome that tells a final
 * refusal from a failure worth retrying. selectRows() builds a full read from repeated
 * selectPage() calls.
 */
#include "app/sync/backend_api.h"

#include "app/sync/row_mapping.h"

namespace velmora::sync {

namespace {

HttpRequest jsonPost(std::string path, const Json& body) {
  HttpRequest r;
  r.method = "POST";
  r.path = std::move(path);
  r.contentType = "application/json";
  // The replace handler writes U+FFFD for invalid UTF-8; the default handler would throw from
  // dump().
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

// The backend's message for a failed reply, or the transport's failure.
Status failureOf(const Result<HttpReply>& reply) {
  // Call this only for a failed exchange, since a 2xx reply would be turned into an error as well.
  if (!reply.ok()) return reply.status();
  return Status::Error(reply.value().errorMessage());
}

// The path is appended unencoded, slashes included, so it must already be fit for a URL.
std::string objectPath(const std::string& path) { return "/storage/v1/object/images/" + path; }

}  // namespace

WriteOutcome WriteOutcome::Of(const Result<HttpReply>& reply) {
  if (!reply.ok()) return Failed(reply.message());
  const HttpReply& r = reply.value();
  if (r.ok()) return Ok();
  const bool mayPassLater = r.status == 401 || r.status == 408 || r.status == 429;
  // A 409 is refused, while 429 and 503 are failed. Any other status outside 2xx and 4xx, such as
  // a 302, also counts as failed, so the write stays eligible for another try.
  if (r.status >= 400 && r.status < 500 && !mayPassLater) return Refused(r.errorMessage());
  return Failed(r.errorMessage());
}

Result<std::vector<Json>> BackendApi::selectRows(const std::string& table, int64_t after) const {
  constexpr size_t kPage = 5000;
  std::vector<Json> all;
  PageStart start{after, std::nullopt};
  for (;;) {
    auto page = selectPage(table, start, kPage);
    // One failed page fails the whole read, and the rows gathered so far are discarded.
    if (!page.ok()) return page.status();
    const size_t n = page.value().size();
    for (auto& row : page.value()) all.push_back(std::move(row));
    // A short page marks the end: 12000 rows take pages of 5000, 5000 and 2000, and exactly 10000
    // rows take a third, empty page. This relies on the backend not capping pages below kPage.
    // Past this line the page was full, so all.back() exists.
    if (n < kPage) return all;
    const Json& last = all.back();
    start.updatedAt = last.value("updated_at", int64_t{0});
    // Rows may share an updated_at across a page border. The time alone would skip the rest of
    // that group, so the key marks the place within it.
    start.key = last.value(std::string(remoteKeyColumn(table)), std::string());
  }
}

Result<SessionTokens> HttpBackendApi::signIn(const std::string& email, const std::string& password) const {
  // Sent without a bearer, and the tokens are only returned: storing them through
  // AuthSession::set() is left to the caller.
  auto reply = http_.send(jsonPost("/auth/v1/token?grant_type=password", {{"email", email}, {"password", password}}));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  auto session = sessionFromJson(Json::parse(reply.value().body, nullptr, false));
  if (!session.ok()) return Result<SessionTokens>::Error("the backend's session is malformed: " + session.message());
  return session;
}

Result<SignUpOutcome> HttpBackendApi::signUp(const std::string& email, const std::string& password) const {
  auto reply = http_.send(jsonPost("/auth/v1/signup", {{"email", email}, {"password", password}}));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  Json j = Json::parse(reply.value().body, nullptr, false);
  if (!j.is_object() || !j.contains("user")) return Result<SignUpOutcome>::Error("the backend's answer is malformed");
  auto user = userFromJson(j["user"]);
  if (!user.ok()) return Result<SignUpOutcome>::Error("the backend's user is malformed: " + user.message());
  SignUpOutcome out{std::move(user.value()), std::nullopt};
  auto s = j.find("session");
  // A missing and a null session both mean that sign-up gave no tokens yet. One that is present
  // but malformed fails the call, even though the user was read.
  if (s != j.end() && !s->is_null()) {
    auto session = sessionFromJson(*s);
    if (!session.ok()) return Result<SignUpOutcome>::Error("the backend's session is malformed: " + session.message());
    out.session = std::move(session.value());
  }
  return out;
}

Status HttpBackendApi::signOut(const std::string& accessToken) const {
  HttpRequest r;
  r.method = "POST";
  r.path = "/auth/v1/logout";
  // The token comes from the caller, not from session_, so this works after the local session is
  // cleared and a 401 starts no refresh.
  r.bearer = accessToken;
  r.timeoutSeconds = 15;
  auto reply = http_.send(r);
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

Result<std::vector<Json>> HttpBackendApi::selectPage(const std::string& table, const PageStart& start,
                                                     size_t limit) const {
  HttpRequest r;
  r.path = "/rest/v1/" + urlEncode(table) + "?updated_after=" + std::to_string(start.updatedAt) +
           "&limit=" + std::to_string(limit);
  // The test is for presence, not emptiness: an empty key is still sent, as selectRows() may
  // produce one.
  if (start.key) r.path += "&after_key=" + urlEncode(*start.key);
  r.timeoutSeconds = 300;
  auto reply = authorized(r);
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  Json j = Json::parse(reply.value().body, nullptr, false);
  // Parsing does not throw here; invalid JSON gives a discarded value, which is not an array and
  // ends up in this error too.
  if (!j.is_array()) return Result<std::vector<Json>>::Error("the backend's answer is not a list of rows");
  std::vector<Json> rows;
  rows.reserve(j.size());
  for (auto& row : j) rows.push_back(std::move(row));
  return rows;
}

WriteOutcome HttpBackendApi::upsertRows(const std::string& table, const Json& rows) const {
  HttpRequest r = jsonPost("/rest/v1/" + urlEncode(table) + "/upsert", rows);
  r.timeoutSeconds = 600;
  return WriteOutcome::Of(authorized(std::move(r)));
}

Status HttpBackendApi::markDeleted(const std::string& table, const std::vector<std::string>& ids, int64_t at) const {
  auto reply = authorized(
      jsonPost("/rest/v1/" + urlEncode(table) + "/mark", {{"ids", ids}, {"updated_at", at}, {"deleted_at", at}}));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

WriteOutcome HttpBackendApi::uploadObject(const std::string& path, const std::string& bytes,
                                          const std::string& contentType) const {
  HttpRequest r;
  r.method = "PUT";
  r.path = objectPath(path);
  r.body = bytes;
  // The fallback keeps the header present. Without one, libcurl labels a body set through
  // CURLOPT_POSTFIELDS as form data.
  r.contentType = contentType.empty() ? "application/octet-stream" : contentType;
  r.timeoutSeconds = 300;
  return WriteOutcome::Of(authorized(std::move(r)));
}

Result<std::optional<DownloadedObject>> HttpBackendApi::downloadObject(const std::string& path) const {
  HttpRequest r;
  r.path = objectPath(path);
  r.timeoutSeconds = 300;
  auto reply = authorized(r);
  // Tested before the general failure check so that a missing object is a success holding nullopt.
  // Callers must check the Result first and then the optional.
  if (reply.ok() && reply.value().status == 404) return std::optional<DownloadedObject>();
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return std::optional<DownloadedObject>(DownloadedObject{std::move(reply.value().body), reply.value().contentType});
}

Status HttpBackendApi::removeObject(const std::string& path) const {
  HttpRequest r;
  r.method = "DELETE";
  r.path = objectPath(path);
  auto reply = authorized(r);
  // Unlike in downloadObject(), a 404 is an error here.
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

}  // namespace velmora::sync
