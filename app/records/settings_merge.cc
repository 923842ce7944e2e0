// The setters' merges of partial AllTasksViewSettings, NotificationSettings and
// McpSettings records. Strict: the whole patch is checked before anything is
// taken, so a wrong member changes nothing.
#include <algorithm>

#include "app/records/record_json.h"
#include "app/records/settings.h"

namespace velmora::store {
namespace {

// Members the record does not know are kept, as a spread over the record would.
void keepUnknown(const Json& patch, Json& extra, std::initializer_list<std::string_view> known) {
  // Only names in the patch are touched: with extras {"a":1,"b":2}, a patch {"b":3} gives
  // {"a":1,"b":3}.
  Json unknown = detail::extrasOf(patch, known);
  for (auto it = unknown.begin(); it != unknown.end(); ++it) extra[it.key()] = it.value();
}

// An absent member passes, but null does not, as it is not a boolean. Callers run this first so
// that their later `get<bool>()` only meets a real boolean.
Status expectBool(const Json& patch, const char* key, const char* record) {
  auto it = patch.find(key);
  if (it != patch.end() && !it->is_boolean()) {
    return Status::Error(std::string(record) + "." + key + " must be a boolean");
  }
  return Status::Ok();
}

}  // namespace

// Works on a copy and returns it only once each known member has passed, so an invalid
// `compactMode` also discards a `viewMode` already taken into `next`.
Result<AllTasksViewSettings> mergeAllTasksViewSettings(const AllTasksViewSettings& current, const Json& patch) {
  using R = Result<AllTasksViewSettings>;
  if (!patch.is_object()) return R::Error("allTasksViewSettings must be an object");
  AllTasksViewSettings next = current;
  if (auto it = patch.find("viewMode"); it != patch.end()) {
    if (!it->is_string() || !isAllTasksViewMode(it->get_ref<const std::string&>())) {
      return R::Error(
          "allTasksViewSettings.viewMode must be one of default, compact, kanban, timeline, dueBuckets, focus, "
          "table, cards");
    }
    next.viewMode = it->get<std::string>();
  }
  if (Status st = expectBool(patch, "compactMode", "allTasksViewSettings"); !st.ok()) return st;
  if (auto it = patch.find("compactMode"); it != patch.end()) next.compactMode = it->get<bool>();
  keepUnknown(patch, next.extra_, {"viewMode", "compactMode"});
  return next;
}

Result<NotificationSettings> mergeNotificationSettings(const NotificationSettings& current, const Json& patch) {
  using R = Result<NotificationSettings>;
  if (!patch.is_object()) return R::Error("notifications must be an object");
  NotificationSettings next = current;
  if (Status st = expectBool(patch, "enabled", "notifications"); !st.ok()) return st;
  if (auto it = patch.find("enabled"); it != patch.end()) next.enabled = it->get<bool>();
  if (auto it = patch.find("offsets"); it != patch.end()) {
    if (!it->is_array()) return R::Error("notifications.offsets must be a list");
    // The list is built apart and replaces the old one as a whole; offsets are not added to the
    // current ones. An empty array is valid and leaves no offsets.
    std::vector<ReminderOffset> offsets;
    for (const Json& item : *it) {
      auto o = item.is_string() ? parseReminderOffset(item.get_ref<const std::string&>()) : std::nullopt;
      if (!o) return R::Error("notifications.offsets: each offset must be one of atDue, 1h, 1d");
      // Repeats are dropped and the first position kept: ["1d", "atDue", "1d"] becomes 1d, atDue.
      if (std::find(offsets.begin(), offsets.end(), *o) == offsets.end()) offsets.push_back(*o);
    }
    next.offsets = std::move(offsets);
  }
  keepUnknown(patch, next.extra_, {"enabled", "offsets"});
  return next;
}

Result<McpSettings> mergeMcpSettings(const McpSettings& current, const Json& patch) {
  using R = Result<McpSettings>;
  if (!patch.is_object()) return R::Error("mcp must be an object");
  McpSettings next = current;
  if (Status st = expectBool(patch, "enabled", "mcp"); !st.ok()) return st;
  if (auto it = patch.find("enabled"); it != patch.end()) next.enabled = it->get<bool>();
  if (auto it = patch.find("port"); it != patch.end()) {
    auto port = detail::instantOf(*it);
    // `instantOf` drops fractions, so a float is compared with its truncated value: 8080.0 equals
    // 8080 and passes, 8080.5 does not. Integers skip the comparison.
    bool whole = port && (!it->is_number_float() || static_cast<double>(*port) == it->get<double>());
    // `whole` is tested first because `port` may be empty and must not be dereferenced then. The
    // range check also makes the narrowing to int below lossless: 0 and 65536 are refused, 1 and
    // 65535 pass.
    if (!whole || *port < 1 || *port > 65535) return R::Error("mcp.port must be a whole number from 1 to 65535");
    next.port = static_cast<int>(*port);
  }
  if (auto it = patch.find("token"); it != patch.end()) {
    // Null is refused like other non-strings, so a token is cleared by sending an empty string.
    if (!it->is_string()) return R::Error("mcp.token must be a string");
    next.token = it->get<std::string>();
  }
  keepUnknown(patch, next.extra_, {"enabled", "port", "token"});
  return next;
}

}  // namespace velmora::store
