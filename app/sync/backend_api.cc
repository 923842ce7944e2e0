#include "app/sync/backend_api.h"

namespace velmora::sync {

namespace {

HttpRequest jsonPost(std::string path, const Json& body) {
  HttpRequest r;
  r.method = "POST";
  r.path = std::move(path);
  r.contentType = "application/json";
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

// The backend's message for a failed reply, or the transport's failure.
Status failureOf(const Result<HttpReply>& reply) {
  if (!reply.ok()) return reply.status();
  return Status::Error(reply.value().errorMessage());
}

std::string objectPath(const std::string& path) { return "/storage/v1/object/images/" + path; }

}  // namespace

Result<SessionTokens> BackendApi::signIn(const std::string& email, const std::string& password) const {
  auto reply = http_.send(jsonPost("/auth/v1/token?grant_type=password", {{"email", email}, {"password", password}}));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  auto session = sessionFromJson(Json::parse(reply.value().body, nullptr, false));
  if (!session.ok()) return Result<SessionTokens>::Error("the backend's session is malformed: " + session.message());
  return session;
}

Result<SignUpOutcome> BackendApi::signUp(const std::string& email, const std::string& password) const {
  auto reply = http_.send(jsonPost("/auth/v1/signup", {{"email", email}, {"password", password}}));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  Json j = Json::parse(reply.value().body, nullptr, false);
  if (!j.is_object() || !j.contains("user")) return Result<SignUpOutcome>::Error("the backend's answer is malformed");
  auto user = userFromJson(j["user"]);
  if (!user.ok()) return Result<SignUpOutcome>::Error("the backend's user is malformed: " + user.message());
  SignUpOutcome out{std::move(user.value()), std::nullopt};
  auto s = j.find("session");
  if (s != j.end() && !s->is_null()) {
    auto session = sessionFromJson(*s);
    if (!session.ok()) return Result<SignUpOutcome>::Error("the backend's session is malformed: " + session.message());
    out.session = std::move(session.value());
  }
  return out;
}

Status BackendApi::signOut(const std::string& accessToken) const {
  HttpRequest r;
  r.method = "POST";
  r.path = "/auth/v1/logout";
  r.bearer = accessToken;
  r.timeoutSeconds = 15;
  auto reply = http_.send(r);
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

Result<std::vector<Json>> BackendApi::selectRows(const std::string& table, int64_t after) const {
  HttpRequest r;
  r.path = "/rest/v1/" + urlEncode(table) + "?updated_after=" + std::to_string(after);
  r.timeoutSeconds = 600;
  auto reply = authorized(r);
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  Json j = Json::parse(reply.value().body, nullptr, false);
  if (!j.is_array()) return Result<std::vector<Json>>::Error("the backend's answer is not a list of rows");
  std::vector<Json> rows;
  rows.reserve(j.size());
  for (auto& row : j) rows.push_back(std::move(row));
  return rows;
}

Status BackendApi::upsertRows(const std::string& table, const Json& rows) const {
  HttpRequest r = jsonPost("/rest/v1/" + urlEncode(table) + "/upsert", rows);
  r.timeoutSeconds = 600;
  auto reply = authorized(std::move(r));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

Status BackendApi::markDeleted(const std::string& table, const std::vector<std::string>& ids, int64_t at) const {
  auto reply = authorized(
      jsonPost("/rest/v1/" + urlEncode(table) + "/mark", {{"ids", ids}, {"updated_at", at}, {"deleted_at", at}}));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

Status BackendApi::uploadObject(const std::string& path, const std::string& bytes,
                                const std::string& contentType) const {
  HttpRequest r;
  r.method = "PUT";
  r.path = objectPath(path);
  r.body = bytes;
  r.contentType = contentType.empty() ? "application/octet-stream" : contentType;
  r.timeoutSeconds = 300;
  auto reply = authorized(std::move(r));
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

Result<std::optional<DownloadedObject>> BackendApi::downloadObject(const std::string& path) const {
  HttpRequest r;
  r.path = objectPath(path);
  r.timeoutSeconds = 300;
  auto reply = authorized(r);
  if (reply.ok() && reply.value().status == 404) return std::optional<DownloadedObject>();
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return std::optional<DownloadedObject>(DownloadedObject{std::move(reply.value().body), reply.value().contentType});
}

Status BackendApi::removeObject(const std::string& path) const {
  HttpRequest r;
  r.method = "DELETE";
  r.path = objectPath(path);
  auto reply = authorized(r);
  if (!reply.ok() || !reply.value().ok()) return failureOf(reply);
  return Status::Ok();
}

}  // namespace velmora::sync
