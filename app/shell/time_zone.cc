#include "app/shell/time_zone.h"

#include <unicode/strenum.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "app/core/json.h"
#include "app/shell/time_zone_icu.h"

namespace velmora::shell {
namespace {

// Longer than any IANA name; anything longer is not looked up at all.
constexpr size_t kMaxZoneNameLength = 64;
// Bounds the memory a flood of distinct bad names can take.
constexpr size_t kMaxRememberedUnknown = 256;

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Every zone ICU knows, by lower-cased name. "Factory" is ICU's placeholder,
// not a zone the page accepts.
const std::map<std::string, std::string, std::less<>>& zoneIdsByLowerName() {
  static const auto* ids = [] {
    auto* m = new std::map<std::string, std::string, std::less<>>();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> all(icu::TimeZone::createEnumeration(status));
    if (U_FAILURE(status) || !all) return m;
    int32_t length = 0;
    while (const char* id = all->next(&length, status)) {
      if (U_FAILURE(status)) break;
      std::string name(id, static_cast<size_t>(length));
      if (name != "Factory") m->emplace(asciiLower(name), name);
    }
    return m;
  }();
  return *ids;
}

std::optional<std::string_view> lookupZoneId(std::string_view zone) {
  if (zone.empty() || zone.size() > kMaxZoneNameLength) return std::nullopt;
  const auto& ids = zoneIdsByLowerName();
  auto it = ids.find(asciiLower(zone));
  if (it == ids.end()) return std::nullopt;
  return std::string_view(it->second);
}

void logUnknownOnce(std::string_view zone) {
  static std::mutex mu;
  static std::set<std::string, std::less<>> logged;  // guarded by mu
  std::lock_guard<std::mutex> lock(mu);
  if (logged.count(zone) != 0) return;
  if (logged.size() >= kMaxRememberedUnknown) logged.clear();
  logged.emplace(zone);
  // The name comes from settings or another device: quote it so it cannot
  // forge log lines.
  std::string shown(zone.substr(0, kMaxZoneNameLength));
  std::string quoted = Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fprintf(stderr, "[time] unknown time zone %s, using the device zone %s\n", quoted.c_str(),
               deviceTimeZone().c_str());
}

// The ICU id `zone` resolves to, logging an unknown name.
std::string_view resolveZoneId(std::string_view zone) {
  if (auto id = lookupZoneId(zone)) return *id;
  if (!zone.empty()) logUnknownOnce(zone);
  if (auto id = lookupZoneId(deviceTimeZone())) return *id;
  return "UTC";
}

}  // namespace

const std::string& deviceTimeZone() {
  static const std::string zone = []() -> std::string {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (!host) return "UTC";
    icu::UnicodeString id;
    host->getID(id);
    icu::UnicodeString canonical;
    UBool isSystem = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, isSystem, status);
    if (U_FAILURE(status) || !isSystem) return "UTC";
    std::string name = toUtf8(canonical);
    // The page's Intl reports every spelling of UTC as "UTC".
    if (name == "Etc/UTC" || name == "Etc/GMT" || !lookupZoneId(name)) return "UTC";
    return name;
  }();
  return zone;
}

std::string resolveTimeZone(std::string_view zone) {
  if (lookupZoneId(zone)) return std::string(zone);
  if (!zone.empty()) logUnknownOnce(zone);
  return deviceTimeZone();
}

bool isKnownTimeZone(std::string_view zone) { return lookupZoneId(zone).has_value(); }

int64_t zoneOffsetMs(int64_t instant, std::string_view zone) {
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  time_internal::icuTimeZone(zone).getOffset(static_cast<UDate>(instant), false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return int64_t{raw} + dst;
}

namespace time_internal {

const icu::TimeZone& icuTimeZone(std::string_view zone) {
  thread_local std::unordered_map<std::string, std::unique_ptr<icu::TimeZone>> cache;  // by ICU id
  std::string id(resolveZoneId(zone));
  auto it = cache.find(id);
  if (it == cache.end()) {
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    it = cache.emplace(id, std::move(tz)).first;
  }
  return *it->second;
}

const char* icuLocaleName(std::string_view language) { return language == "ru" ? "ru" : "en"; }

}  // namespace time_internal
}  // namespace velmora::shell
