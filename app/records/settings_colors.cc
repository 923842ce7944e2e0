// ColorSettings: stored form, lenient reading and the setter's merge.
#include <cctype>

#include "app/records/record_json.h"
#include "app/records/settings.h"

namespace velmora::store {
namespace {

// Colours end up in style properties of the page; only #rrggbb is accepted so a
// synced or hand-edited value cannot carry anything else there.
bool isHexColor(const Json& v) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  // The exact length keeps out the shorter and longer CSS forms: "#fff" has 4 characters and
  // "#rrggbbaa" has 9, so both are refused.
  if (s.size() != 7 || s[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i) {
    // The cast is required: `std::isxdigit` is undefined for negative values, which a plain `char`
    // can hold when the string contains a non-ASCII byte.
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Walks the known keys rather than the members of `v`, so other names inside the map are passed
// over without a warning. They don't reach `extra_` either, because `colorSettingsFromStored`
// excludes the whole `status` and `priority` members from it. Each key's enum value is its index
// in `out`, so values must stay within 0 to 2.
template <typename E, size_t N>
void readColorMap(const Json& v, std::array<std::optional<std::string>, 3>& out, const std::array<E, N>& keys,
                  std::string_view name, ReadWarnings* warnings) {
  if (!v.is_object()) {
    // A null map counts as "no colours set" and stays quiet; other non-objects warn. Either way
    // `out` keeps what the caller put there.
    if (!v.is_null()) detail::warn(warnings, "setting", std::string("colors.") + std::string(name), "not a map");
    return;
  }
  for (E key : keys) {
    auto it = v.find(std::string(toString(key)));
    if (it == v.end()) continue;
    auto& slot = out[static_cast<size_t>(key)];
    if (isHexColor(*it)) {
      slot = it->get<std::string>();
    } else {
      if (!it->is_null()) {
        detail::warn(warnings, "setting", "colors." + std::string(name) + "." + std::string(toString(key)),
                     detail::describe(*it) + " is not a #rrggbb colour; read as null");
      }
      // Null and unusable values both end as nullopt, but only the unusable one has warned.
      slot.reset();
    }
  }
}

// Writes a member for each key, with null for an unset colour, so the stored map has the same
// members whatever the user has chosen.
template <typename E, size_t N>
Json colorMapToJson(const std::array<std::optional<std::string>, 3>& colors, const std::array<E, N>& keys) {
  Json out = Json::object();
  for (E key : keys) out[std::string(toString(key))] = detail::nullableString(colors[static_cast<size_t>(key)]);
  return out;
}

// Strict: every member a known key with a #rrggbb colour or null (null resets).
template <typename E, size_t N>
Status mergeColorMap(const Json& v, std::array<std::optional<std::string>, 3>& out, const std::array<E, N>& keys,
                     std::optional<E> (*parse)(std::string_view), std::string_view name) {
  // Null for the whole map changes nothing, whereas null for one member clears that colour:
  // {"status": null} keeps the status colours, {"status": {"done": null}} resets one.
  if (v.is_null()) return Status::Ok();
  std::string prefix = "colors." + std::string(name);
  if (!v.is_object()) return Status::Error(prefix + " must be an object");
  // `out` is written while the members are still being checked, so an error on the second member
  // leaves the first already applied. Callers must pass a working copy and drop it on error, as
  // `mergeColorSettings` does.
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto key = parse(it.key());
    if (!key) return Status::Error(prefix + ": \"" + it.key() + "\" is not a key");
    if (it.value().is_null()) {
      out[static_cast<size_t>(*key)].reset();
    } else if (isHexColor(it.value())) {
      out[static_cast<size_t>(*key)] = it.value().get<std::string>();
    } else {
      return Status::Error(prefix + "." + it.key() + " must be a #rrggbb colour or null");
    }
  }
  return Status::Ok();
}

}  // namespace

// Starts from a record with no colours and fills in what is usable, so one bad member costs only
// itself and the rest of the record is still read.
ColorSettings colorSettingsFromStored(const Json& v, ReadWarnings* warnings) {
  ColorSettings s;
  if (!v.is_object()) {
    if (!v.is_null()) detail::warn(warnings, "setting", "colors", detail::describe(v) + " is not an object; defaults");
    return s;
  }
  if (auto it = v.find("status"); it != v.end()) readColorMap(*it, s.status, kTaskStatuses, "status", warnings);
  if (auto it = v.find("priority"); it != v.end()) {
    readColorMap(*it, s.priority, kTaskPriorities, "priority", warnings);
  }
  if (auto it = v.find("overdue"); it != v.end()) {
    if (isHexColor(*it)) {
      s.overdue = it->get<std::string>();
    } else if (!it->is_null()) {
      detail::warn(warnings, "setting", "colors.overdue", detail::describe(*it) + " is not a #rrggbb colour");
    }
  }
  // Must name the members handled above and written by `toJson`; one left out would also be
  // carried in `extra_`.
  s.extra_ = detail::extrasOf(v, {"status", "priority", "overdue"});
  return s;
}

Json toJson(const ColorSettings& s) {
  Json out = Json::object();
  out["status"] = colorMapToJson(s.status, kTaskStatuses);
  out["priority"] = colorMapToJson(s.priority, kTaskPriorities);
  out["overdue"] = detail::nullableString(s.overdue);
  detail::appendExtras(out, s.extra_);
  return out;
}

// All changes go into `next`, and each error returns before it is handed back, so `current` stays
// valid and a half-applied map is never seen.
Result<ColorSettings> mergeColorSettings(const ColorSettings& current, const Json& patch) {
  if (!patch.is_object()) return Result<ColorSettings>::Error("colors must be an object");
  ColorSettings next = current;
  if (auto it = patch.find("status"); it != patch.end()) {
    Status st = mergeColorMap(*it, next.status, kTaskStatuses, parseTaskStatus, "status");
    if (!st.ok()) return st;
  }
  if (auto it = patch.find("priority"); it != patch.end()) {
    Status st = mergeColorMap(*it, next.priority, kTaskPriorities, parseTaskPriority, "priority");
    if (!st.ok()) return st;
  }
  if (auto it = patch.find("overdue"); it != patch.end()) {
    if (it->is_null()) {
      next.overdue.reset();
    } else if (isHexColor(*it)) {
      next.overdue = it->get<std::string>();
    } else {
      return Result<ColorSettings>::Error("colors.overdue must be a #rrggbb colour or null");
    }
  }
  // An unknown member replaces the one of the same name in `extra_` as a whole, with no merging
  // inside it; other extras stay.
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    if (it.key() != "status" && it.key() != "priority" && it.key() != "overdue") next.extra_[it.key()] = it.value();
  }
  return next;
}

}  // namespace velmora::store
