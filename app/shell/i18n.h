// Text lookup: `t` and `tn` over the built-in catalogue in the
// current language (language.h), with English as the fallback.
//
//   t("folder.newIn", {{"name", "Work"}})           -> New folder in "Work"
//   tn("units.project", 22)                          -> 22 проекта (in ru)
//   tn("massEdit.editing", 3)                        -> Editing 3 tasks
//
// Neither function fails: a missing key, a key naming a group, or (for t) a
// plural entry gives the key itself.
//
// Thread safety: t and tn are called on the core thread (they read the
// current language, which applyLanguage changes there); they take no locks
// and touch only immutable tables, so calling them elsewhere is safe too,
// with the language read at the moment of the call.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/shell/catalogue.h"

namespace velmora::shell {

// Formats a number as the page's String(number) does for the values texts
// carry: integers without a fraction ("21"), others in the shortest form
// that reads back exactly ("1.5"), "NaN", "Infinity", "-Infinity".
std::string formatNumber(double value);

// One parameter value, given as text or as a number.
class TextParam {
 public:
  TextParam(const char* text) : text_(text) {}                // NOLINT: implicit on purpose
  TextParam(std::string_view text) : text_(text) {}           // NOLINT
  TextParam(const std::string& text) : text_(text) {}         // NOLINT
  template <typename T,
            std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
  TextParam(T number)  // NOLINT
      : text_(std::is_integral_v<T> ? std::to_string(number)
                                    : formatNumber(static_cast<double>(number))) {}

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Parameters by placeholder name.
using TextParams = std::map<std::string, TextParam, std::less<>>;

// Replaces every {name} (letters, digits, underscore) that has a parameter of
// that name by the parameter's text, in one pass; other placeholders stay.
std::string fillPlaceholders(std::string_view text, const TextParams& params);

// The distinct placeholder names of a text, in order of first appearance.
std::vector<std::string> placeholderNames(std::string_view text);

// The CLDR plural category ("one", "few", ...) that ICU's plural rules for
// the language give for the count; "other" when ICU has no rules.
std::string pluralCategory(std::string_view code, double count);
// Every category the language's plural rules use, sorted.
std::vector<std::string> pluralCategories(std::string_view code);

// The rules of t and tn over explicit catalogues: look the key up in
// `current`, then in `fallback`. `pluralLanguage` names the plural rules.
std::string translate(const Catalogue& current, const Catalogue& fallback, std::string_view key,
                      const TextParams& params = {});
std::string translatePlural(const Catalogue& current, const Catalogue& fallback,
                            std::string_view pluralLanguage, std::string_view key, double count,
                            const TextParams& params = {});

// The text of `key` in the current language (else English) with the
// parameters filled in.
std::string t(std::string_view key, const TextParams& params = {});

// Like t, with `count` added to the parameters (it replaces a parameter of
// that name). A plural entry gives the text of the category the current
// language's plural rules choose for the count, or its `other` text when
// that category is missing, or the key when both are.
std::string tn(std::string_view key, double count, const TextParams& params = {});

}  // namespace velmora::shell
