// Local records ↔ rows of the backend's five synced tables, derived from the
// table descriptions in sync_tables.h.
//
// Push: a stored local row (its JSON object) becomes the remote row, with
// `updated_at` taken from the outbox entry (the instant of the change), not
// from the record. Pull: a remote row becomes the local row that replaces
// the stored one. Both sides keep absent and null apart where the local form
// does (kind, canvas, statusColors, dateKey, dueHasTime).
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"

namespace velmora::sync {

// The member that keys a row of `table`, remote and local alike: "hash" for
// images, "key" for kv_settings, "id" otherwise.
std::string_view remoteKeyColumn(std::string_view table);

Json remoteProjectRow(const Json& local, const std::string& userId, int64_t updatedAt);
Json remoteFolderRow(const Json& local, const std::string& userId, int64_t updatedAt);
Json remoteTaskRow(const Json& local, const std::string& userId, int64_t updatedAt);
Json remoteSettingRow(std::string_view key, const Json& value, const std::string& userId, int64_t updatedAt);
// `data`: the data URL when it was not uploaded to the bucket, else null;
// `contentType` the uploaded MIME type, or null; `size` as described.
Json remoteImageRow(std::string_view hash, Json data, Json contentType, Json size, int64_t createdAt,
                    const std::string& userId, int64_t updatedAt);

Json localProjectFromRemote(const Json& row);
Json localFolderFromRemote(const Json& row);
// REQUIRES: deleted_at is null (a deleted row deletes the local task instead).
Json localTaskFromRemote(const Json& row);
// `data` is the row's data or the data URL rebuilt from the bucket.
Json localImageFromRemote(const Json& row, const std::string& data);

// The local record's time for the merge rule: projects updatedAt; tasks and
// folders updatedAt, else createdAt; none for the other tables.
std::optional<int64_t> localTimeOf(std::string_view table, const Json& localRow);

// The merge rule: the remote row wins when there is no reference time, or
// when it is strictly newer than the reference (the pending outbox entry's
// time when there is one, else the local record's time).
bool remoteWins(int64_t remoteUpdatedAt, std::optional<int64_t> pendingAt, std::optional<int64_t> localAt);

// A JSON number as an integer instant; nullopt for anything else.
std::optional<int64_t> instantValue(const Json& v);

}  // namespace velmora::sync
