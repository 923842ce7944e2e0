/*
 * Converts records between their local and remote shapes by walking a table's column descriptions,
 * and decides which side wins a merge. Pushing fills a row column by column through each push
 * rule; pulling fills a record field by field through each pull rule. Pulled images are assembled
 * by hand because their data may come from outside the row. An absent member reads as null
 * throughout, so the rules need to handle only one kind of missing value.
 */
#include "app/sync/row_mapping.h"

#include <cmath>

#include "app/sync/sync_tables.h"

namespace velmora::sync {

namespace {

const Json kNull = nullptr;

// Returns a reference into obj, or to the shared kNull when obj is not an object or lacks the key.
// The result is valid only as long as obj is.
const Json& member(const Json& obj, const char* key) {
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

}  // namespace

std::optional<int64_t> instantValue(const Json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Rejects NaN, infinities and magnitudes beyond 9.0e15 (just under 2^53), so the cast below
    // stays within int64_t. Fractions are cut toward zero: 12.9 becomes 12.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::string_view remoteKeyColumn(std::string_view name) {
  const SyncTable* t = findSyncTable(name);
  return t ? t->key : "id";
}

namespace {

const Json kEmptyDoc = Json{{"type", "doc"}, {"content", Json::array()}};

// The remote row as the table describes it; `built` holds the columns the
// caller computed (a picture's data, content_type and size).
Json remoteRow(const SyncTable& table, const Json& local, const std::string& userId, int64_t updatedAt,
               const Json& built = Json()) {
  // An absent local field becomes an explicit null in the remote row instead of a missing column.
  Json r = Json::object();
  for (const SyncColumn& c : table.columns) {
    const std::string column(c.column);
    switch (c.push) {
      case PushRule::kField: r[column] = member(local, std::string(c.field).c_str()); break;
      // Only a stored boolean is kept; absent, null or a number such as 0 all become true.
      case PushRule::kFieldOrTrue: {
        const Json& v = member(local, std::string(c.field).c_str());
        r[column] = v.is_boolean() ? v : Json(true);
        break;
      }
      case PushRule::kUserId: r[column] = userId; break;
      case PushRule::kEntryTime: r[column] = updatedAt; break;
      case PushRule::kNull: r[column] = nullptr; break;
      case PushRule::kZero: r[column] = 0; break;
      // Looked up by column name, not field name. Without a built argument the lookup gives null.
      case PushRule::kBuilt: r[column] = member(built, column.c_str()); break;
    }
  }
  return r;
}

Json localRecord(const SyncTable& table, const Json& row) {
  Json l = Json::object();
  for (std::string_view field : table.pullOrder) {
    // A name in pullOrder that has no column is skipped and leaves no member behind.
    const SyncColumn* c = columnForField(table, field);
    if (!c) continue;
    const Json& v = member(row, std::string(c->column).c_str());
    const std::string name(field);
    switch (c->pull) {
      case PullRule::kCopy: l[name] = v; break;
      // Keeps the member out altogether, so code that tells absent from null sees it as absent.
      case PullRule::kOmitNull:
        if (!v.is_null()) l[name] = v;
        break;
      case PullRule::kEmptyTextNull: l[name] = v.is_null() ? Json("") : v; break;
      case PullRule::kTrueWhenNull: l[name] = v.is_null() ? Json(true) : v; break;
      case PullRule::kEmptyDocWhenNull: l[name] = v.is_null() ? kEmptyDoc : v; break;
      case PullRule::kNone: break;
    }
  }
  return l;
}

// Dereferences without a check, so the name must be one findSyncTable knows; the callers here pass
// literals.
const SyncTable& table(std::string_view name) { return *findSyncTable(name); }

}  // namespace

Json remoteProjectRow(const Json& local, const std::string& userId, int64_t updatedAt) {
  return remoteRow(table("projects"), local, userId, updatedAt);
}

Json remoteFolderRow(const Json& local, const std::string& userId, int64_t updatedAt) {
  return remoteRow(table("folders"), local, userId, updatedAt);
}

Json remoteTaskRow(const Json& local, const std::string& userId, int64_t updatedAt) {
  return remoteRow(table("tasks"), local, userId, updatedAt);
}

Json remoteSettingRow(std::string_view key, const Json& value, const std::string& userId, int64_t updatedAt) {
  // Wraps the setting in a small record so that it goes through the same column rules as stored
  // rows.
  return remoteRow(table("kv_settings"), Json{{"key", std::string(key)}, {"value", value}}, userId, updatedAt);
}

Json remoteImageRow(std::string_view hash, Json data, Json contentType, Json size, int64_t createdAt,
                    const std::string& userId, int64_t updatedAt) {
  // These three are matched by column name through kBuilt, while hash and createdAt travel in the
  // record and are matched by field name.
  const Json built = {{"data", std::move(data)}, {"content_type", std::move(contentType)}, {"size", std::move(size)}};
  return remoteRow(table("images"), Json{{"hash", std::string(hash)}, {"createdAt", createdAt}}, userId, updatedAt,
                   built);
}

Json localProjectFromRemote(const Json& row) { return localRecord(table("projects"), row); }

Json localFolderFromRemote(const Json& row) { return localRecord(table("folders"), row); }

Json localTaskFromRemote(const Json& row) { return localRecord(table("tasks"), row); }

Json localImageFromRemote(const Json& row, const std::string& data) {
  Json i = Json::object();
  i["hash"] = member(row, "hash");
  i["data"] = data;
  auto size = instantValue(member(row, "size"));
  // The stored size is the data URL's length, whatever the remote column says
  // for a row that came through the bucket.
  i["size"] = (member(row, "data").is_string() && size) ? *size : static_cast<int64_t>(data.size());
  i["createdAt"] = member(row, "created_at");
  return i;
}

std::optional<int64_t> localTimeOf(std::string_view table, const Json& localRow) {
  if (table == "projects") return instantValue(member(localRow, "updatedAt"));
  if (table == "tasks" || table == "folders") {
    // Falls back to createdAt when updatedAt is missing or not a usable number.
    if (auto at = instantValue(member(localRow, "updatedAt"))) return at;
    return instantValue(member(localRow, "createdAt"));
  }
  return std::nullopt;
}

bool remoteWins(int64_t remoteUpdatedAt, std::optional<int64_t> pendingAt, std::optional<int64_t> localAt) {
  // A pending change takes precedence even over a later local time: remote 1000 beats pending 900
  // with local 2000. On a tie, remote 1000 against pending 1000, the local side stays.
  const std::optional<int64_t> reference = pendingAt ? pendingAt : localAt;
  return !reference || remoteUpdatedAt > *reference;
}

}  // namespace velmora::sync
