// Reading AppSettings from meta rows (lenient, over the defaults) and writing
// each field back as its meta value.
#include "app/records/settings.h"

#include <algorithm>

#include "app/records/record_json.h"

namespace velmora::store {

using detail::describe;

namespace {

// The settings key takes the place of the record id, giving lines such as "setting theme: ...".
void warnSetting(ReadWarnings* warnings, std::string_view key, const std::string& message) {
  detail::warn(warnings, "setting", key, message);
}

// A wrong type is reported but still used: 0 and null read as false, while the string "false" is
// not empty and reads as true.
bool readBool(const Json& v, std::string_view key, ReadWarnings* warnings) {
  if (!v.is_boolean()) warnSetting(warnings, key, describe(v) + " read by its truth");
  return jsTruthy(v);
}

// A non-string and a string that parse does not know both fall through to the same warning and the
// fallback.
template <typename E>
E readEnum(const Json& v, std::optional<E> (*parse)(std::string_view), E fallback, std::string_view key,
           ReadWarnings* warnings) {
  if (v.is_string()) {
    if (auto e = parse(v.get_ref<const std::string&>())) return *e;
  }
  warnSetting(warnings, key, describe(v) + " is not a known value; read as " + std::string(toString(fallback)));
  return fallback;
}

// Offsets in stored order, unknown and repeated ones dropped.
std::vector<ReminderOffset> readOffsets(const Json& v, ReadWarnings* warnings) {
  // Starts empty, not from the defaults, so a stored empty list stays empty.
  std::vector<ReminderOffset> out;
  for (const Json& item : v) {
    auto o = item.is_string() ? parseReminderOffset(item.get_ref<const std::string&>()) : std::nullopt;
    if (!o) {
      warnSetting(warnings, "notifications.offsets", describe(item) + " is not an offset; dropped");
    } else if (std::find(out.begin(), out.end(), *o) == out.end()) {
      out.push_back(*o);
    }
  }
  return out;
}

}  // namespace

bool isAllTasksViewMode(std::string_view mode) {
  return std::find(kAllTasksViewModes.begin(), kAllTasksViewModes.end(), mode) != kAllTasksViewModes.end();
}

bool isLanguage(std::string_view code) {
  return std::find(kLanguages.begin(), kLanguages.end(), code) != kLanguages.end();
}

// Tells whether a key is in kSettingsKeys, the list that also drives settingsFromMeta and
// settingsToMetaRows.
bool isSettingsKey(std::string_view key) {
  return std::find(kSettingsKeys.begin(), kSettingsKeys.end(), key) != kSettingsKeys.end();
}

AllTasksViewSettings allTasksViewSettingsFromStored(const Json& v, ReadWarnings* warnings) {
  AllTasksViewSettings s;
  if (!v.is_object()) {
    // A stored null gives the defaults silently; any other non-object gives them with a warning.
    if (!v.is_null()) warnSetting(warnings, "allTasksViewSettings", describe(v) + " is not an object; defaults");
    return s;
  }
  if (auto it = v.find("viewMode"); it != v.end()) {
    if (it->is_string() && isAllTasksViewMode(it->get_ref<const std::string&>())) {
      s.viewMode = it->get<std::string>();
    } else {
      // s.viewMode keeps its default. The key is in the known list below, so the bad value does
      // not survive in extra_ either.
      warnSetting(warnings, "allTasksViewSettings.viewMode", describe(*it) + " is not a mode; read as default");
    }
  }
  if (auto it = v.find("compactMode"); it != v.end()) {
    s.compactMode = readBool(*it, "allTasksViewSettings.compactMode", warnings);
  }
  s.extra_ = detail::extrasOf(v, {"viewMode", "compactMode"});
  return s;
}

NotificationSettings notificationSettingsFromStored(const Json& v, ReadWarnings* warnings) {
  NotificationSettings s;
  if (!v.is_object()) {
    if (!v.is_null()) warnSetting(warnings, "notifications", describe(v) + " is not an object; defaults");
    return s;
  }
  if (auto it = v.find("enabled"); it != v.end()) s.enabled = readBool(*it, "notifications.enabled", warnings);
  if (auto it = v.find("offsets"); it != v.end()) {
    if (it->is_array()) {
      // Replaces the default offsets even when every item was dropped, whereas a value that is not
      // an array leaves the defaults in place.
      s.offsets = readOffsets(*it, warnings);
    } else {
      warnSetting(warnings, "notifications.offsets", describe(*it) + " is not a list; defaults");
    }
  }
  s.extra_ = detail::extrasOf(v, {"enabled", "offsets"});
  return s;
}

// Each member is judged on its own, so a bad port does not cost the stored enabled flag or token.
McpSettings mcpSettingsFromStored(const Json& v, ReadWarnings* warnings) {
  McpSettings s;
  if (!v.is_object()) {
    if (!v.is_null()) warnSetting(warnings, "mcp", describe(v) + " is not an object; defaults");
    return s;
  }
  if (auto it = v.find("enabled"); it != v.end()) s.enabled = readBool(*it, "mcp.enabled", warnings);
  if (auto it = v.find("port"); it != v.end()) {
    auto port = detail::instantOf(*it);
    // instantOf truncates, so a float is compared with its truncated value: 8080.0 is accepted,
    // while 8080.5 becomes 8080, differs and is refused.
    bool whole = port && (!it->is_number_float() || static_cast<double>(*port) == it->get<double>());
    // The range is tested on the 64-bit value, before the cast to int, so a huge number cannot be
    // narrowed into a valid port.
    if (whole && *port >= 1 && *port <= 65535) {
      s.port = static_cast<int>(*port);
    } else {
      warnSetting(warnings, "mcp.port", describe(*it) + " is not a port; read as 8765");
    }
  }
  if (auto it = v.find("token"); it != v.end()) {
    if (it->is_string()) {
      s.token = it->get<std::string>();
    } else {
      warnSetting(warnings, "mcp.token", "not a string; read as empty");  // never echo a secret
    }
  }
  s.extra_ = detail::extrasOf(v, {"enabled", "port", "token"});
  return s;
}

// Applies one stored row to s. The result says only whether the key is known: a bad value still
// returns true, after a warning and a fallback. Fallbacks overwrite what s held, so a bad theme
// sets the default theme and does not keep the earlier one.
bool applySettingsRow(AppSettings& s, std::string_view key, const Json& v, ReadWarnings* warnings) {
  if (key == "activeProjectId") {
    if (v.is_string()) {
      s.activeProjectId = v.get<std::string>();
    } else {
      // Null is the normal stored form of no active project, so it resets the field without a
      // warning.
      if (!v.is_null()) warnSetting(warnings, key, describe(v) + " is not a string; read as null");
      s.activeProjectId.reset();
    }
  } else if (key == "activeView") {
    s.activeView = readEnum<ViewName>(v, parseViewName, kDefaultViewName, key, warnings);
  } else if (key == "theme") {
    s.theme = readEnum<Theme>(v, parseTheme, kDefaultTheme, key, warnings);
  } else if (key == "language") {
    if (v.is_string() && isLanguage(v.get_ref<const std::string&>())) {
      s.language = v.get<std::string>();
    } else {
      warnSetting(warnings, key, describe(v) + " is not a language; read as \"\"");
      s.language.clear();
    }
  } else if (key == "timezone") {
    if (v.is_string()) {
      s.timezone = v.get<std::string>();
    } else {
      warnSetting(warnings, key, describe(v) + " is not a string; read as \"\"");
      s.timezone.clear();
    }
  } else if (key == "allTasksViewSettings") {
    // Grouped settings are rebuilt from their defaults, not merged into s: a member missing from v
    // goes back to its default even if s held another value.
    s.allTasksViewSettings = allTasksViewSettingsFromStored(v, warnings);
  } else if (key == "colors") {
    s.colors = colorSettingsFromStored(v, warnings);
  } else if (key == "notifications") {
    s.notifications = notificationSettingsFromStored(v, warnings);
  } else if (key == "mcp") {
    s.mcp = mcpSettingsFromStored(v, warnings);
  } else if (key == "taskPanelCollapsed") {
    s.taskPanelCollapsed = readBool(v, key, warnings);
  } else if (key == "showTaskContext") {
    s.showTaskContext = readBool(v, key, warnings);
  } else if (key == "pushEnabled") {
    s.pushEnabled = readBool(v, key, warnings);
  } else if (key == "canvasSnap") {
    s.canvasSnap = readBool(v, key, warnings);
  } else if (key == "onboardingBasicDone") {
    s.onboardingBasicDone = readBool(v, key, warnings);
  } else if (key == "onboardingAdvancedDone") {
    s.onboardingAdvancedDone = readBool(v, key, warnings);
  } else {
    // s is unchanged here; settingsFromMetaRows relies on this to pass over rows that are not
    // settings.
    return false;
  }
  return true;
}

AppSettings settingsFromMeta(const MetaLookup& lookup, ReadWarnings* warnings) {
  AppSettings s;
  for (std::string_view key : kSettingsKeys) {
    // A null pointer means the key is not stored and leaves the default. This differs from a
    // stored JSON null, which is applied and may cause a warning.
    if (const Json* v = lookup(key)) applySettingsRow(s, key, *v, warnings);
  }
  return s;
}

AppSettings settingsFromMetaRows(const MetaRows& rows, ReadWarnings* warnings) {
  AppSettings s;
  // Rows are applied in order, so the last one wins when a key repeats. The return value is
  // ignored, which skips unknown keys silently.
  for (const auto& [key, value] : rows) applySettingsRow(s, key, value, warnings);
  return s;
}

AppSettings settingsFromMetaObject(const Json& meta, ReadWarnings* warnings) {
  // Anything but an object gives plain defaults, with no warning.
  if (!meta.is_object()) return AppSettings{};
  // The lambda hands out pointers into meta, so no value is copied for the lookup. Capturing by
  // reference is enough because settingsFromMeta calls it only before returning.
  return settingsFromMeta(
      [&meta](std::string_view key) -> const Json* {
        auto it = meta.find(std::string(key));
        return it == meta.end() ? nullptr : &*it;
      },
      warnings);
}

Json toJson(const AllTasksViewSettings& s) {
  Json out = {{"viewMode", s.viewMode}, {"compactMode", s.compactMode}};
  // Added after the typed members, so the current viewMode and compactMode win over extras with
  // the same keys.
  detail::appendExtras(out, s.extra_);
  return out;
}

Json toJson(const NotificationSettings& s) {
  Json offsets = Json::array();
  // Offsets are written by name in their current order, the form that readOffsets parses.
  for (ReminderOffset o : s.offsets) offsets.push_back(toString(o));
  Json out = {{"enabled", s.enabled}, {"offsets", std::move(offsets)}};
  detail::appendExtras(out, s.extra_);
  return out;
}

Json toJson(const McpSettings& s) {
  Json out = {{"enabled", s.enabled}, {"port", s.port}, {"token", s.token}};
  detail::appendExtras(out, s.extra_);
  return out;
}

// The counterpart of applySettingsRow: both handle the same keys, and a new setting needs a branch
// in each. An unset activeProjectId gives a JSON null; nullopt is returned only for an unknown
// key.
std::optional<Json> settingsValue(const AppSettings& s, std::string_view key) {
  if (key == "activeProjectId") return detail::nullableString(s.activeProjectId);
  if (key == "activeView") return Json(toString(s.activeView));
  if (key == "theme") return Json(toString(s.theme));
  if (key == "language") return Json(s.language);
  if (key == "timezone") return Json(s.timezone);
  if (key == "allTasksViewSettings") return toJson(s.allTasksViewSettings);
  if (key == "taskPanelCollapsed") return Json(s.taskPanelCollapsed);
  if (key == "showTaskContext") return Json(s.showTaskContext);
  if (key == "colors") return toJson(s.colors);
  if (key == "notifications") return toJson(s.notifications);
  if (key == "pushEnabled") return Json(s.pushEnabled);
  if (key == "mcp") return toJson(s.mcp);
  if (key == "canvasSnap") return Json(s.canvasSnap);
  if (key == "onboardingBasicDone") return Json(s.onboardingBasicDone);
  if (key == "onboardingAdvancedDone") return Json(s.onboardingAdvancedDone);
  return std::nullopt;
}

MetaRows settingsToMetaRows(const AppSettings& s) {
  MetaRows rows;
  rows.reserve(kSettingsKeys.size());
  // The optional is dereferenced unchecked, so every entry of kSettingsKeys must have a branch in
  // settingsValue. Defaults are written too, giving one row per key.
  for (std::string_view key : kSettingsKeys) rows.emplace_back(std::string(key), *settingsValue(s, key));
  return rows;
}

}  // namespace velmora::store
