/*
 * Turns a nested JSON language file into a flat map from dotted key to entry and answers lookups
 * from that map. Catalogue::parse walks the tree through the recursive flatten, which files texts,
 * plural entries and groups under their full paths, so find is one hash lookup. The first invalid
 * value ends the walk, and parse then returns the error, not a partly filled catalogue. The
 * embedded languages take the same route when builtIn is first called.
 */
#include "app/shell/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "catalogue_data.h"

namespace velmora::shell {
namespace {

constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one", "two",
                                                               "few",  "many", "other"};

bool isPluralEntry(const nlohmann::json& object) {
  // Without this check an empty object would pass the loop and count as a plural entry.
  if (object.empty()) return false;
  for (const auto& [name, value] : object.items()) {
    // One foreign member makes the whole object a group: {"one": "a", "title": "b"} under x yields
    // the texts x.one and x.title.
    if (!isPluralCategory(name) || !value.is_string()) return false;
  }
  return true;
}

// Adds the entries under `node` (found at `path`) to `out`; false with a
// message on an invalid value.
bool flatten(const nlohmann::json& node, const std::string& path,
             std::unordered_map<std::string, CatalogueEntry>& out, std::string& error) {
  if (node.is_string()) {
    CatalogueEntry entry;
    entry.kind = CatalogueEntry::Kind::kText;
    entry.text = node.get<std::string>();
    out[path] = std::move(entry);
    return true;
  }
  // The root may be empty, so "{}" parses to an empty catalogue, while {"a": {}} fails with the
  // path "a".
  if (!node.is_object() || (node.empty() && !path.empty())) {
    error = "invalid catalogue value at \"" + path + "\"";
    return false;
  }
  // The root is never a plural entry: a file {"other": "x"} holds a text with the key "other".
  if (!path.empty() && isPluralEntry(node)) {
    CatalogueEntry entry;
    entry.kind = CatalogueEntry::Kind::kPlural;
    for (const auto& [name, value] : node.items()) entry.forms[name] = value.get<std::string>();
    out[path] = std::move(entry);
    return true;
  }
  if (!path.empty()) out[path] = CatalogueEntry{};  // a group
  for (const auto& [name, value] : node.items()) {
    if (!flatten(value, path.empty() ? name : path + "." + name, out, error)) return false;
  }
  return true;
}

Catalogue loadEmbedded(std::string_view code) {
  auto parsed = Catalogue::parse(catalogue_data(code));
  if (parsed.ok()) return std::move(parsed.value());
  std::fprintf(stderr, "[i18n] catalogue %.*s: %s\n", static_cast<int>(code.size()), code.data(),
               parsed.message().c_str());
  return Catalogue();
}

}  // namespace

bool isPluralCategory(std::string_view name) {
  return std::find(kPluralCategories.begin(), kPluralCategories.end(), name) !=
         kPluralCategories.end();
}

Result<Catalogue> Catalogue::parse(std::string_view json) {
  nlohmann::json root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return Result<Catalogue>::Error("catalogue is not valid JSON");
  if (!root.is_object()) return Result<Catalogue>::Error("catalogue root is not an object");
  Catalogue catalogue;
  std::string error;
  if (!flatten(root, "", catalogue.entries_, error)) return Result<Catalogue>::Error(error);
  return catalogue;
}

// The first call builds all three, whatever the code; being static, they keep returned references
// and entry pointers valid.
const Catalogue& Catalogue::builtIn(std::string_view code) {
  static const Catalogue en = loadEmbedded("en");
  static const Catalogue ru = loadEmbedded("ru");
  static const Catalogue none;
  if (code == "en") return en;
  if (code == "ru") return ru;
  return none;
}

const CatalogueEntry* Catalogue::find(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> Catalogue::leafKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : entries_) {
    if (entry.kind != CatalogueEntry::Kind::kGroup) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace velmora::shell
