#include "app/sync/row_mapping.h"

#include <cmath>

namespace velmora::sync {

namespace {

const Json kNull = nullptr;

const Json& member(const Json& obj, const char* key) {
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

Json orNull(const Json& obj, const char* key) { return member(obj, key); }

}  // namespace

std::optional<int64_t> instantValue(const Json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::string_view remoteKeyColumn(std::string_view table) {
  if (table == "images") return "hash";
  if (table == "kv_settings") return "key";
  return "id";
}

Json remoteProjectRow(const Json& local, const std::string& userId, int64_t updatedAt) {
  Json r = Json::object();
  r["id"] = orNull(local, "id");
  r["user_id"] = userId;
  r["name"] = orNull(local, "name");
  r["content"] = orNull(local, "content");
  r["canvas"] = orNull(local, "canvas");
  r["kind"] = orNull(local, "kind");
  r["folder_id"] = orNull(local, "folderId");
  r["text_color"] = orNull(local, "textColor");
  r["fill_color"] = orNull(local, "fillColor");
  r["status_colors"] = orNull(local, "statusColors");
  r["date_key"] = orNull(local, "dateKey");
  r["created_at"] = orNull(local, "createdAt");
  r["updated_at"] = updatedAt;
  r["deleted_at"] = orNull(local, "deletedAt");
  return r;
}

Json remoteFolderRow(const Json& local, const std::string& userId, int64_t updatedAt) {
  Json r = Json::object();
  r["id"] = orNull(local, "id");
  r["user_id"] = userId;
  r["name"] = orNull(local, "name");
  const Json& open = member(local, "isOpen");
  r["is_open"] = open.is_boolean() ? open : Json(true);
  r["parent_id"] = orNull(local, "parentId");
  r["created_at"] = orNull(local, "createdAt");
  r["updated_at"] = updatedAt;
  r["deleted_at"] = orNull(local, "deletedAt");
  return r;
}

Json remoteTaskRow(const Json& local, const std::string& userId, int64_t updatedAt) {
  Json r = Json::object();
  r["id"] = orNull(local, "id");
  r["user_id"] = userId;
  r["project_id"] = orNull(local, "projectId");
  r["text"] = orNull(local, "text");
  r["mark_id"] = orNull(local, "markId");
  r["status"] = orNull(local, "status");
  r["priority"] = orNull(local, "priority");
  r["due_date"] = orNull(local, "dueDate");
  r["due_has_time"] = orNull(local, "dueHasTime");
  r["created_at"] = orNull(local, "createdAt");
  r["completed_at"] = orNull(local, "completedAt");
  r["updated_at"] = updatedAt;
  r["deleted_at"] = nullptr;
  return r;
}

Json remoteSettingRow(std::string_view key, const Json& value, const std::string& userId, int64_t updatedAt) {
  Json r = Json::object();
  r["key"] = std::string(key);
  r["user_id"] = userId;
  r["value"] = value;
  r["created_at"] = 0;
  r["updated_at"] = updatedAt;
  r["deleted_at"] = nullptr;
  return r;
}

Json remoteImageRow(std::string_view hash, Json data, Json contentType, Json size, int64_t createdAt,
                    const std::string& userId, int64_t updatedAt) {
  Json r = Json::object();
  r["hash"] = std::string(hash);
  r["user_id"] = userId;
  r["data"] = std::move(data);
  r["content_type"] = std::move(contentType);
  r["size"] = std::move(size);
  r["created_at"] = createdAt;
  r["updated_at"] = updatedAt;
  r["deleted_at"] = nullptr;
  return r;
}

Json localProjectFromRemote(const Json& row) {
  Json p = Json::object();
  p["id"] = orNull(row, "id");
  p["name"] = orNull(row, "name");
  if (!member(row, "kind").is_null()) p["kind"] = member(row, "kind");
  p["folderId"] = orNull(row, "folder_id");
  p["textColor"] = orNull(row, "text_color");
  p["fillColor"] = orNull(row, "fill_color");
  if (!member(row, "status_colors").is_null()) p["statusColors"] = member(row, "status_colors");
  if (!member(row, "date_key").is_null()) p["dateKey"] = member(row, "date_key");
  const Json& content = member(row, "content");
  p["content"] = content.is_null() ? Json{{"type", "doc"}, {"content", Json::array()}} : content;
  if (!member(row, "canvas").is_null()) p["canvas"] = member(row, "canvas");
  p["createdAt"] = orNull(row, "created_at");
  p["updatedAt"] = orNull(row, "updated_at");
  p["deletedAt"] = orNull(row, "deleted_at");
  return p;
}

Json localFolderFromRemote(const Json& row) {
  Json f = Json::object();
  f["id"] = orNull(row, "id");
  f["name"] = orNull(row, "name");
  const Json& open = member(row, "is_open");
  f["isOpen"] = open.is_null() ? Json(true) : open;
  f["parentId"] = orNull(row, "parent_id");
  f["createdAt"] = orNull(row, "created_at");
  f["updatedAt"] = orNull(row, "updated_at");
  f["deletedAt"] = orNull(row, "deleted_at");
  return f;
}

Json localTaskFromRemote(const Json& row) {
  Json t = Json::object();
  t["id"] = orNull(row, "id");
  const Json& text = member(row, "text");
  t["text"] = text.is_null() ? Json("") : text;
  const Json& mark = member(row, "mark_id");
  t["markId"] = mark.is_null() ? Json("") : mark;
  t["status"] = orNull(row, "status");
  t["priority"] = orNull(row, "priority");
  t["dueDate"] = orNull(row, "due_date");
  if (!member(row, "due_has_time").is_null()) t["dueHasTime"] = member(row, "due_has_time");
  t["createdAt"] = orNull(row, "created_at");
  t["completedAt"] = orNull(row, "completed_at");
  t["updatedAt"] = orNull(row, "updated_at");
  t["projectId"] = orNull(row, "project_id");
  return t;
}

Json localImageFromRemote(const Json& row, const std::string& data) {
  Json i = Json::object();
  i["hash"] = orNull(row, "hash");
  i["data"] = data;
  auto size = instantValue(member(row, "size"));
  // The stored size is the data URL's length, whatever the remote column says
  // for a row that came through the bucket.
  i["size"] = (member(row, "data").is_string() && size) ? *size : static_cast<int64_t>(data.size());
  i["createdAt"] = orNull(row, "created_at");
  return i;
}

std::optional<int64_t> localTimeOf(std::string_view table, const Json& localRow) {
  if (table == "projects") return instantValue(member(localRow, "updatedAt"));
  if (table == "tasks" || table == "folders") {
    if (auto at = instantValue(member(localRow, "updatedAt"))) return at;
    return instantValue(member(localRow, "createdAt"));
  }
  return std::nullopt;
}

bool remoteWins(int64_t remoteUpdatedAt, std::optional<int64_t> pendingAt, std::optional<int64_t> localAt) {
  const std::optional<int64_t> reference = pendingAt ? pendingAt : localAt;
  return !reference || remoteUpdatedAt > *reference;
}

}  // namespace velmora::sync
