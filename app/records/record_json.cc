/*
 * Holds the rules that record readers and writers share for turning loosely typed JSON into fields
 * and back. Each read function looks up one key and either converts the value or falls back,
 * reporting a wrong type through warn. The put and nullable functions are the writing side: the
 * former skip an absent field, the latter write null for a missing value. extrasOf and
 * appendExtras carry unknown members from a read to the next write.
 */
#include "app/records/record_json.h"

#include <cmath>
#include <limits>

#include "app/records/settings.h"

namespace velmora::store {

bool jsTruthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<uint64_t>() != 0;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // NaN compares unequal to 0, so it needs its own test to count as false; -0.0 equals 0 and
      // is false already.
      return d != 0 && !std::isnan(d);
    }
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    default:  // objects, arrays and binary values are truthy
      return true;
  }
}

namespace detail {

std::optional<int64_t> instantOf(const Json& v) {
  // is_number_integer is also true for unsigned values, so those are excluded here and get the
  // range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // A larger value has no int64 equivalent; 9223372036854775808 is refused instead of turning
    // negative.
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_float()) {
    // Truncated before the range test, so 12.7 gives 12 and -1.9 gives -1. Infinities and NaN pass
    // through trunc and are refused by isfinite.
    double d = std::trunc(v.get<double>());
    // 2^63 as a double is exactly representable; anything at or past it overflows.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::string describe(const Json& v) {
  // Containers are only named, which avoids serialising a whole document for one warning.
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  std::string text = v.dump();
  // 37 bytes plus three dots keep the text within the limit of 40.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// Builds lines such as "project p1: message", or "project: message" when the id is empty.
void warn(ReadWarnings* warnings, std::string_view what, std::string_view id, std::string_view message) {
  if (warnings == nullptr) return;
  std::string line(what);
  if (!id.empty()) {
    line += ' ';
    line += id;
  }
  line += ": ";
  line += message;
  warnings->push_back(std::move(line));
}

// obj must be an object, since key() throws on iterators of other types; the callers shown check
// this first.
Json extrasOf(const Json& obj, std::initializer_list<std::string_view> known) {
  Json extra = Json::object();
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool isKnown = false;
    for (std::string_view k : known) {
      if (it.key() == k) {
        isKnown = true;
        break;
      }
    }
    if (!isKnown) extra[it.key()] = it.value();
  }
  return extra;
}

void appendExtras(Json& out, const Json& extra) {
  if (!extra.is_object()) return;
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    // A key already in out keeps its value, so a typed field wins over an extra of the same name.
    if (!out.contains(it.key())) out[it.key()] = it.value();
  }
}

TriState<int64_t> readTriInstant(const Json& obj, const char* key, std::string_view what, std::string_view id,
                                 ReadWarnings* warnings) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (it->is_null()) return nullptr;
  if (auto t = instantOf(*it)) return *t;
  warn(warnings, what, id, std::string(key) + " " + describe(*it) + " is not an instant; dropped");
  return {};
}

TriState<std::string> readTriString(const Json& obj, const char* key, std::string_view what, std::string_view id,
                                    ReadWarnings* warnings) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (it->is_null()) return nullptr;
  if (it->is_string()) return it->get<std::string>();
  warn(warnings, what, id, std::string(key) + " " + describe(*it) + " is not a string; dropped");
  return {};
}

// Absent and null both become nullopt, so a member missing from the row is written back as null by
// nullableString.
std::optional<std::string> readNullableString(const Json& obj, const char* key, std::string_view what,
                                              std::string_view id, ReadWarnings* warnings) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  warn(warnings, what, id, std::string(key) + " " + describe(*it) + " is not a string; read as null");
  return std::nullopt;
}

void putTriInstant(Json& out, const char* key, const TriState<int64_t>& v) {
  if (v.isNull()) out[key] = nullptr;
  if (v.hasValue()) out[key] = v.value();
}

void putTriString(Json& out, const char* key, const TriState<std::string>& v) {
  if (v.isNull()) out[key] = nullptr;
  if (v.hasValue()) out[key] = v.value();
}

Json nullableString(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json nullableInstant(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace detail
}  // namespace velmora::store
