#include "app/ai/tool_validation.h"

#include <cmath>
#include <string_view>

namespace velmora::ai {

namespace {

// JSON Schema's primitive types; an unknown type name accepts anything.
bool hasType(const Json& v, std::string_view type) {
  if (type == "string") return v.is_string();
  if (type == "number") return v.is_number();
  if (type == "integer") return v.is_number_integer() || (v.is_number_float() && std::trunc(v.get<double>()) == v.get<double>());
  if (type == "boolean") return v.is_boolean();
  if (type == "object") return v.is_object();
  if (type == "array") return v.is_array();
  return true;
}

std::string enumList(const Json& values) {
  std::string out;
  for (const Json& v : values) {
    if (!out.empty()) out += ", ";
    out += v.is_string() ? v.get<std::string>() : v.dump();
  }
  return out;
}

bool isNullOrAbsent(const Json& object, const std::string& name) {
  auto it = object.find(name);
  return it == object.end() || it->is_null();
}

}  // namespace

std::vector<std::string> validateToolArgs(const Json& schema, const Json& value) {
  if (!value.is_object()) return {"arguments must be an object"};
  std::vector<std::string> messages;

  if (auto required = schema.find("required"); required != schema.end() && required->is_array()) {
    for (const Json& name : *required) {
      if (!name.is_string()) continue;
      if (isNullOrAbsent(value, name.get<std::string>())) {
        messages.push_back("missing required field: " + name.get<std::string>());
      }
    }
  }

  auto properties = schema.find("properties");
  if (properties == schema.end() || !properties->is_object()) return messages;
  for (const auto& [name, property] : properties->items()) {
    auto member = value.find(name);
    if (member == value.end()) continue;
    const Json& v = *member;
    if (v.is_null()) {
      if (!property.value("nullable", false)) messages.push_back("field " + name + " must not be null");
      continue;
    }
    const std::string type = property.value("type", "");
    if (!type.empty() && !hasType(v, type)) {
      messages.push_back("field " + name + " must be a " + type);
      continue;
    }
    if (auto allowed = property.find("enum"); allowed != property.end() && allowed->is_array()) {
      bool listed = false;
      for (const Json& a : *allowed) listed = listed || a == v;
      if (!listed) messages.push_back("field " + name + " must be one of: " + enumList(*allowed));
    }
  }
  return messages;
}

std::string joinMessages(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) {
    if (!out.empty()) out += "; ";
    out += m;
  }
  return out;
}

}  // namespace velmora::ai
