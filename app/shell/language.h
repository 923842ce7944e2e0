// The interface language: the supported codes, the module-wide
// current language, its detection from the platform and its application.
//
// Thread safety: the current language is one atomic value; getLanguage() may
// be read from any thread. applyLanguage(), initLanguage() and
// setLanguageMirror() are called on the core thread (the store's
// `setLanguage` and hydration run there), and the mirror callback runs on the
// caller's thread.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

struct Language {
  std::string_view code;
  std::string_view nativeName;  // the language's own name, shown in settings
};

// `LANGUAGES`, in this order. These are the only supported codes.
inline constexpr std::array<Language, 2> kLanguages = {{
    {"en", "English"},
    {"ru", "Русский"},
}};
inline constexpr std::string_view kFallbackLanguage = "en";
// The local-storage key the page mirrors the language under.
inline constexpr std::string_view kLanguageMirrorKey = "velmora:lang";

bool isSupportedLanguage(std::string_view code);

// The current code. Until initLanguage() or applyLanguage() runs it is the
// detected language.
std::string_view getLanguage();

// The first supported code among the platform's preferred languages, each
// lower-cased and cut at its first "-" (also at "_", "." and "@", which POSIX
// locale names such as "ru_RU.UTF-8" use where BCP 47 tags use "-"); "en"
// when none matches or the list is empty.
std::string_view detectLanguageFrom(const std::vector<std::string>& preferred);

// The preferred languages the environment names, in gettext's order: the
// entries of LANGUAGE (colon-separated; ignored when the message locale is
// "C" or "POSIX", as gettext does), then the message locale itself, the
// first non-empty of LC_ALL, LC_MESSAGES and LANG.
using EnvLookup = std::function<const char*(const char* name)>;
std::vector<std::string> preferredLanguagesFromEnvironment(const EnvLookup& getenv);

// detectLanguageFrom(preferredLanguagesFromEnvironment(std::getenv)).
std::string_view detectLanguage();

// Makes `code` current when supported, else "en", then hands the code to the
// mirror (if one is set); a mirror that throws is ignored.
void applyLanguage(std::string_view code);

// At start: the mirrored code when it is supported, else detectLanguage().
// Does not call the mirror.
void initLanguage(std::string_view mirroredCode);

// Where applyLanguage() reports the chosen code, so that the host can write
// the "velmora:lang" mirror and the document's language attribute. An empty
// function removes the mirror.
using LanguageMirror = std::function<void(std::string_view code)>;
void setLanguageMirror(LanguageMirror mirror);

}  // namespace velmora::shell
