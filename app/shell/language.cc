/*
 * Keeps the current language as an atomic index into kLanguages, which initLanguage and
 * applyLanguage set and getLanguage reads. When nothing has set it, the first read runs detection:
 * environment variables become an ordered list of locale names, and the first whose primary subtag
 * is supported wins. applyLanguage also reports its choice to the mirror callback, while
 * initLanguage does not.
 */
#include "app/shell/language.h"

#include <atomic>
#include <cstdlib>

namespace velmora::shell {
namespace {

// Index into kLanguages; -1 until first read or set.
std::atomic<int> g_current{-1};
LanguageMirror& mirror() {
  static LanguageMirror instance;
  return instance;
}

int indexOf(std::string_view code) {
  for (size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

std::string primarySubtag(std::string_view tag) {
  std::string out;
  for (char c : tag) {
    if (c == '-' || c == '_' || c == '.' || c == '@') break;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// The variable's value, or "" when it is not set.
std::string envValue(const EnvLookup& getenv, const char* name) {
  const char* value = getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

bool isSupportedLanguage(std::string_view code) { return indexOf(code) >= 0; }

std::string_view getLanguage() {
  int index = g_current.load();
  if (index < 0) {
    // Not negative: detection returns a code from kLanguages or the fallback "en", which is in the
    // table, so the cast below is in range.
    int detected = indexOf(detectLanguage());
    // Another thread may have set a language meanwhile; keep that one.
    g_current.compare_exchange_strong(index, detected);
    index = g_current.load();
  }
  return kLanguages[static_cast<size_t>(index)].code;
}

std::string_view detectLanguageFrom(const std::vector<std::string>& preferred) {
  for (const auto& tag : preferred) {
    int index = indexOf(primarySubtag(tag));
    if (index >= 0) return kLanguages[static_cast<size_t>(index)].code;
  }
  return kFallbackLanguage;
}

std::vector<std::string> preferredLanguagesFromEnvironment(const EnvLookup& getenv) {
  std::string locale = envValue(getenv, "LC_ALL");
  if (locale.empty()) locale = envValue(getenv, "LC_MESSAGES");
  if (locale.empty()) locale = envValue(getenv, "LANG");

  std::vector<std::string> preferred;
  bool plainC = locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
  if (!locale.empty() && !plainC) {
    std::string list = envValue(getenv, "LANGUAGE");
    size_t start = 0;
    // Empty entries are dropped, so "de::ru" gives de and ru. After the last entry start becomes
    // size + 1, which ends the loop, also for an empty list.
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) preferred.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  // Goes last, so LANGUAGE takes precedence: "de:ru" with the locale en_US.UTF-8 selects ru, as de
  // is not supported.
  if (!locale.empty()) preferred.push_back(locale);
  return preferred;
}

std::string_view detectLanguage() {
  return detectLanguageFrom(
      preferredLanguagesFromEnvironment([](const char* name) { return std::getenv(name); }));
}

void applyLanguage(std::string_view code) {
  int index = indexOf(code);
  if (index < 0) index = indexOf(kFallbackLanguage);
  // Stored before the mirror runs, so a callback that calls getLanguage sees the new code.
  g_current.store(index);
  if (mirror()) {
    try {
      mirror()(kLanguages[static_cast<size_t>(index)].code);
    } catch (...) {
      // Writing the mirror may fail; the language stays applied.
    }
  }
}

void initLanguage(std::string_view mirroredCode) {
  g_current.store(indexOf(isSupportedLanguage(mirroredCode) ? mirroredCode : detectLanguage()));
}

void setLanguageMirror(LanguageMirror fn) { mirror() = std::move(fn); }

}  // namespace velmora::shell
