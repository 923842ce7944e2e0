// The current language: detection, application, start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/i18n.h"
#include "app/shell/language.h"

namespace velmora::shell {
namespace {

using Env = std::map<std::string, std::string>;

// Feeds a map to the detection in place of the real environment. A name not in the map gives
// nullptr, which keeps an unset variable distinct from one set to "". The returned pointers point
// into the map, which outlives the call.
std::vector<std::string> preferredFrom(const Env& env) {
  return preferredLanguagesFromEnvironment([&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The mirror goes first: the tests' lambdas capture locals of the test body, which are gone by
    // now, and applyLanguage on the next line would call them.
    setLanguageMirror(nullptr);
    applyLanguage("en");
  }
};

TEST_F(LanguageTest, LanguagesInOrder) {
  // ASSERT, because the lines below index the array.
  ASSERT_EQ(kLanguages.size(), 2u);
  EXPECT_EQ(kLanguages[0].code, "en");
  EXPECT_EQ(kLanguages[0].nativeName, "English");
  EXPECT_EQ(kLanguages[1].code, "ru");
  EXPECT_EQ(kLanguages[1].nativeName, "Русский");
  EXPECT_TRUE(isSupportedLanguage("ru"));
  // Codes match exactly. Cutting "ru-RU" down to "ru" is the work of detection, not of this check.
  EXPECT_FALSE(isSupportedLanguage("RU"));
  EXPECT_FALSE(isSupportedLanguage("ru-RU"));
  EXPECT_FALSE(isSupportedLanguage(""));
}

TEST_F(LanguageTest, SharedDetectVectors) {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/vectors/i18n.json");
  std::stringstream text;
  text << in.rdbuf();
  auto cases = nlohmann::json::parse(text.str())["detect"];
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    EXPECT_EQ(detectLanguageFrom(c["preferred"].get<std::vector<std::string>>()),
              c["expected"].get<std::string>())
        << c.dump();
  }
}

TEST_F(LanguageTest, PosixLocaleNamesAreCutToTheLanguage) {
  EXPECT_EQ(detectLanguageFrom({"ru_RU.UTF-8"}), "ru");
  EXPECT_EQ(detectLanguageFrom({"ru_RU@euro"}), "ru");
  EXPECT_EQ(detectLanguageFrom({"ru.UTF-8"}), "ru");
  // An unsupported preference is skipped, and the search goes on to the next one.
  EXPECT_EQ(detectLanguageFrom({"de_DE.UTF-8", "en_GB"}), "en");
  EXPECT_EQ(detectLanguageFrom({"C"}), "en");
}

TEST_F(LanguageTest, EnvironmentOrder) {
  // Each row gives the variables, the expected preference list and the language picked from it. Of
  // LC_ALL, LC_MESSAGES and LANG only the first one set, in that order, enters the list; an empty
  // value counts as unset. LANGUAGE goes in front, without its empty parts: "fr::ru_RU:" with LANG
  // de_DE.UTF-8 gives fr, ru_RU, de_DE.UTF-8. Without a locale variable LANGUAGE has no effect.
  const struct {
    Env env;
    std::vector<std::string> preferred;
    const char* detected;
  } kCases[] = {
      {{}, {}, "en"},
      {{{"LANG", "ru_RU.UTF-8"}}, {"ru_RU.UTF-8"}, "ru"},
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}, "en"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, {"ru_RU.UTF-8"}, "ru"},
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}},
       {"en_US.UTF-8"},
       "en"},
      // LANGUAGE is a list of preferences and comes first, as in gettext.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ru:en"}}, {"ru", "en", "en_US.UTF-8"}, "ru"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr::ru_RU:"}}, {"fr", "ru_RU", "de_DE.UTF-8"}, "ru"},
      // With the C locale gettext ignores LANGUAGE.
      {{{"LANG", "C"}, {"LANGUAGE", "ru"}}, {"C"}, "en"},
      {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ru"}}, {"C.UTF-8"}, "en"},
      {{{"LANGUAGE", "ru"}}, {}, "en"},
      {{{"LANG", ""}, {"LC_ALL", ""}}, {}, "en"},
  };
  for (const auto& c : kCases) {
    auto preferred = preferredFrom(c.env);
    // The list is checked apart from the result, since many different lists end in "en" and would
    // hide a wrong order.
    EXPECT_EQ(preferred, c.preferred);
    EXPECT_EQ(detectLanguageFrom(preferred), c.detected);
  }
}

TEST_F(LanguageTest, ApplyLanguageFallsBackToEnglishAndMirrors) {
  std::vector<std::string> mirrored;
  setLanguageMirror([&](std::string_view code) { mirrored.emplace_back(code); });
  applyLanguage("ru");
  EXPECT_EQ(getLanguage(), "ru");
  EXPECT_EQ(t("common.cancel"), "Отмена");
  applyLanguage("de");
  EXPECT_EQ(getLanguage(), "en");
  EXPECT_EQ(t("common.cancel"), "Cancel");
  applyLanguage("RU");
  EXPECT_EQ(getLanguage(), "en");
  // The mirror gets the code that was applied, not the one asked for: "de" is mirrored as "en".
  // "RU" adds a second "en", so the mirror is called even when the language doesn't change.
  EXPECT_EQ(mirrored, (std::vector<std::string>{"ru", "en", "en"}));
}

TEST_F(LanguageTest, AFailingMirrorIsIgnored) {
  setLanguageMirror([](std::string_view) { throw std::runtime_error("storage full"); });
  applyLanguage("ru");
  // The exception must not leave applyLanguage, and the new language must hold although it
  // couldn't be stored.
  EXPECT_EQ(getLanguage(), "ru");
}

TEST_F(LanguageTest, StartUsesTheMirrorWhenSupported) {
  initLanguage("ru");
  EXPECT_EQ(getLanguage(), "ru");
  initLanguage("en");
  EXPECT_EQ(getLanguage(), "en");
  initLanguage("klingon");
  // The result depends on the environment of the machine running the tests, so it is compared with
  // detectLanguage() and not with a fixed code.
  EXPECT_EQ(getLanguage(), detectLanguage());
  initLanguage("");
  EXPECT_EQ(getLanguage(), detectLanguage());
}

TEST_F(LanguageTest, StartDoesNotWriteTheMirror) {
  int calls = 0;
  setLanguageMirror([&](std::string_view) { ++calls; });
  initLanguage("ru");
  // Only applyLanguage reports to the mirror; starting with a supported code sets the language
  // without calling it.
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace velmora::shell
