// Shared by the catalogue tests: the built-in catalogues and the texts of an entry.
#pragma once

#include <string>
#include <vector>

#include "app/shell/catalogue.h"

namespace velmora::shell::testing {

inline const Catalogue& en() { return Catalogue::builtIn("en"); }
inline const Catalogue& ru() { return Catalogue::builtIn("ru"); }

// Every text of an entry: the text, or each plural form.
inline std::vector<std::string> textsOf(const CatalogueEntry& entry) {
  if (entry.kind == CatalogueEntry::Kind::kText) return {entry.text};
  std::vector<std::string> texts;
  for (const auto& [category, text] : entry.forms) texts.push_back(text);
  return texts;
}

}  // namespace velmora::shell::testing
