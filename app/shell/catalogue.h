// The catalogue of visible texts: one tree per language, read from
// app/shell/locales/<code>.json, the same files the page imports.
//
// File shape: nested JSON objects. A key is a dot-separated path; its first
// part is the namespace ("settings", "taskPanel", ...), the rest names the
// text ("settings.theme.dark" is {"settings": {"theme": {"dark": ...}}}).
// A leaf is either
//   - a text: a JSON string, possibly with {name} placeholders, or
//   - a plural entry: an object whose members are all CLDR plural categories
//     ("zero", "one", "two", "few", "many", "other") with string values; its
//     texts receive the count as {count}.
// Every other object is a group. Values of any other JSON type are invalid.
//
// Thread safety: a Catalogue is immutable after parse(); builtIn() is safe
// to call from any thread (its tables are built once, on first use).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/status.h"

namespace velmora::shell {

struct CatalogueEntry {
  enum class Kind { kText, kPlural, kGroup };
  Kind kind = Kind::kGroup;
  std::string text;                           // kText only
  std::map<std::string, std::string> forms;   // kPlural only: category -> text
};

class Catalogue {
 public:
  Catalogue() = default;  // empty: every key is missing

  // Parses one language file. Fails on malformed JSON, a root that is not an
  // object, an empty object below the root, or a leaf that is neither a
  // string nor an object.
  static Result<Catalogue> parse(std::string_view json);

  // The catalogue compiled into the program for a supported code ("en",
  // "ru"); an empty catalogue for any other code. Never fails: should an
  // embedded file not parse (a build defect, caught by the tests), the
  // catalogue is empty and t() returns keys.
  static const Catalogue& builtIn(std::string_view code);

  // The entry at a dot-separated key (a text, a plural entry or a group),
  // or nullptr when the path leads nowhere. The pointer lives as long as the
  // catalogue.
  const CatalogueEntry* find(std::string_view key) const;

  // Every text and plural-entry key, sorted.
  std::vector<std::string> leafKeys() const;

 private:
  std::unordered_map<std::string, CatalogueEntry> entries_;  // groups too
};

// True for the six CLDR plural category names.
bool isPluralCategory(std::string_view name);

}  // namespace velmora::shell
