/*
 * Finds a text by key, picks its plural form when a count is given, and fills in the placeholders.
 * t and tn read the current language and pass the built-in catalogues to translate and
 * translatePlural, which work on whatever catalogues they are given. lookup chooses the entry,
 * ICU's rules choose the category, and fillPlaceholders builds the final string through the scan
 * it shares with placeholderNames. When no usable entry is found, the key comes back as the text.
 */
#include "app/shell/i18n.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/unistr.h>

#include "app/shell/language.h"

namespace velmora::shell {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls fn(begin, end, name) for each {name} in text, in order.
template <typename Fn>
void forEachPlaceholder(std::string_view text, Fn&& fn) {
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string_view::npos) return;
    size_t j = open + 1;
    while (j < text.size() && isNameChar(text[j])) ++j;
    if (j > open + 1 && j < text.size() && text[j] == '}') {
      fn(open, j + 1, text.substr(open + 1, j - open - 1));
      i = j + 1;
    } else {
      // Resume right after the failed brace, not after the scanned characters, since another brace
      // may open there: in "{{name}" the first brace fails and the second gives name.
      i = open + 1;
    }
  }
}

std::unique_ptr<icu::PluralRules> makeRules(std::string_view code) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(
      icu::PluralRules::forLocale(icu::Locale(std::string(code).c_str()), status));
  if (U_FAILURE(status)) return nullptr;
  return rules;
}

// The rules for a supported code are built once and shared (select() is
// const and thread-safe); other codes get rules built for the call.
const icu::PluralRules* rulesFor(std::string_view code, std::unique_ptr<icu::PluralRules>& temp) {
  static const std::unique_ptr<icu::PluralRules> en = makeRules("en");
  static const std::unique_ptr<icu::PluralRules> ru = makeRules("ru");
  if (code == "en") return en.get();
  if (code == "ru") return ru.get();
  // For other codes the returned pointer belongs to temp, so the caller must keep temp alive while
  // using it. It is null when ICU reports a failure.
  temp = makeRules(code);
  return temp.get();
}

// The entry for key in current, else in fallback.
const CatalogueEntry* lookup(const Catalogue& current, const Catalogue& fallback,
                             std::string_view key) {
  // Presence alone decides: a group in current hides a text of the same key in fallback.
  const CatalogueEntry* entry = current.find(key);
  return entry != nullptr ? entry : fallback.find(key);
}

}  // namespace

std::string formatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // also -0, as the page prints it
  char buffer[64];
  // Below 1e21 a whole number has at most 21 digits, so with a sign it fits the buffer; "%.0f"
  // writes 21 as "21", with no exponent.
  if (value == std::trunc(value) && std::fabs(value) < 1e21) {
    int n = std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return std::string(buffer, static_cast<size_t>(n));
  }
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string fillPlaceholders(std::string_view text, const TextParams& params) {
  std::string out;
  size_t copied = 0;
  forEachPlaceholder(text, [&](size_t begin, size_t end, std::string_view name) {
    auto it = params.find(name);
    // Returning without moving copied leaves the placeholder in the stretch that is appended next.
    // In "Hi {a} {b}" with a = 1, the first call appends "Hi 1", the second does nothing, and the
    // tail adds " {b}".
    if (it == params.end()) return;
    out.append(text.substr(copied, begin - copied));
    // Parameter text goes straight to out and is not scanned again, so braces in a value stay as
    // they are.
    out.append(it->second.text());
    copied = end;
  });
  out.append(text.substr(copied));
  return out;
}

std::vector<std::string> placeholderNames(std::string_view text) {
  std::vector<std::string> names;
  forEachPlaceholder(text, [&](size_t, size_t, std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  });
  return names;
}

std::string pluralCategory(std::string_view code, double count) {
  std::unique_ptr<icu::PluralRules> temp;
  const icu::PluralRules* rules = rulesFor(code, temp);
  if (rules == nullptr) return "other";
  std::string category;
  rules->select(count).toUTF8String(category);
  return category.empty() ? "other" : category;
}

std::vector<std::string> pluralCategories(std::string_view code) {
  std::unique_ptr<icu::PluralRules> temp;
  const icu::PluralRules* rules = rulesFor(code, temp);
  if (rules == nullptr) return {"other"};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
  std::vector<std::string> out;
  if (U_FAILURE(status) || !keywords) return {"other"};
  while (const icu::UnicodeString* keyword = keywords->snext(status)) {
    if (U_FAILURE(status)) break;
    std::string name;
    keyword->toUTF8String(name);
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string translate(const Catalogue& current, const Catalogue& fallback, std::string_view key,
                      const TextParams& params) {
  const CatalogueEntry* entry = lookup(current, fallback, key);
  if (entry == nullptr || entry->kind != CatalogueEntry::Kind::kText) return std::string(key);
  return fillPlaceholders(entry->text, params);
}

std::string translatePlural(const Catalogue& current, const Catalogue& fallback,
                            std::string_view pluralLanguage, std::string_view key, double count,
                            const TextParams& params) {
  const CatalogueEntry* entry = lookup(current, fallback, key);
  if (entry == nullptr) return std::string(key);
  TextParams withCount = params;
  // The copy leaves the caller's map untouched, and the formatted count replaces a "count"
  // parameter passed in.
  withCount.insert_or_assign("count", TextParam(formatNumber(count)));
  switch (entry->kind) {
    case CatalogueEntry::Kind::kText:
      return fillPlaceholders(entry->text, withCount);
    case CatalogueEntry::Kind::kPlural: {
      // In Russian 22 gives "few" and 5 gives "many". An entry borrowed from the fallback may lack
      // the chosen form, hence the retry with "other".
      auto form = entry->forms.find(pluralCategory(pluralLanguage, count));
      if (form == entry->forms.end()) form = entry->forms.find("other");
      if (form == entry->forms.end()) return std::string(key);
      return fillPlaceholders(form->second, withCount);
    }
    case CatalogueEntry::Kind::kGroup:
      break;
  }
  return std::string(key);
}

std::string t(std::string_view key, const TextParams& params) {
  return translate(Catalogue::builtIn(getLanguage()), Catalogue::builtIn(kFallbackLanguage), key,
                   params);
}

std::string tn(std::string_view key, double count, const TextParams& params) {
  // Read once, so the catalogue and the plural rules agree even if the language changes during the
  // call.
  std::string_view language = getLanguage();
  return translatePlural(Catalogue::builtIn(language), Catalogue::builtIn(kFallbackLanguage),
                         language, key, count, params);
}

}  // namespace velmora::shell
