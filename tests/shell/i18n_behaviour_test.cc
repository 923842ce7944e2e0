// t and tn: the shared vectors that the page's tests also run,
// and the fallback rules on small hand-made catalogues.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/shell/catalogue.h"
#include "app/shell/i18n.h"
#include "app/shell/language.h"

namespace velmora::shell {
namespace {

// An unreadable file leaves the text empty, and parsing empty text throws, so the calling test
// fails rather than passing with nothing checked.
nlohmann::json vectors() {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/vectors/i18n.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// Turns the optional "params" object of one vector into call arguments. JSON strings stay strings;
// other values are read as double, so an integer 3 arrives as 3.0, and a null or an array throws.
TextParams paramsOf(const nlohmann::json& vector) {
  TextParams params;
  if (!vector.contains("params")) return params;
  for (const auto& [name, value] : vector["params"].items()) {
    if (value.is_string()) {
      params.insert_or_assign(name, TextParam(value.get<std::string>()));
    } else {
      params.insert_or_assign(name, TextParam(value.get<double>()));
    }
  }
  return params;
}

// Records a failure instead of aborting: the ASSERT macros need a void function, and this one
// returns a value. The empty catalogue lets the calling test run on without reading a value that a
// failed parse doesn't have.
Catalogue parseOrDie(const char* json) {
  auto parsed = Catalogue::parse(json);
  EXPECT_TRUE(parsed.ok()) << parsed.message();
  return parsed.ok() ? parsed.value() : Catalogue();
}

class I18nTest : public ::testing::Test {
 protected:
  // The current language outlives a test, so it is put back to English here. This also runs after
  // a failed ASSERT, which would otherwise leave Russian set for the next test.
  void TearDown() override { applyLanguage("en"); }
};

TEST_F(I18nTest, SharedVectorsForT) {
  // The array is copied out of the temporary document, so it stays valid through the loop. A
  // missing "t" yields null, which counts as empty and stops at the next line.
  const auto cases = vectors()["t"];
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    applyLanguage(c["lang"].get<std::string>());
    EXPECT_EQ(t(c["key"].get<std::string>(), paramsOf(c)), c["expected"].get<std::string>())
        << c.dump();
  }
}

TEST_F(I18nTest, SharedVectorsForTn) {
  const auto cases = vectors()["tn"];
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    applyLanguage(c["lang"].get<std::string>());
    // The count is passed apart from the other parameters, and a vector without "params" still has
    // to get its {count} filled.
    EXPECT_EQ(tn(c["key"].get<std::string>(), c["count"].get<double>(), paramsOf(c)),
              c["expected"].get<std::string>())
        << c.dump();
  }
}

TEST_F(I18nTest, RussianPluralCategoriesFromIcu) {
  // The last digit decides unless the last two are 11 to 14: 21 is "one" but 111 is "many", 22 is
  // "few" but 12 is "many". Fractions are "other" whatever their digits.
  const struct {
    double count;
    const char* category;
  } kCases[] = {{0, "many"},  {1, "one"},   {2, "few"},   {4, "few"},  {5, "many"},
                {11, "many"}, {12, "many"}, {14, "many"}, {21, "one"}, {22, "few"},
                {25, "many"}, {101, "one"}, {111, "many"}, {1.5, "other"}, {0.1, "other"}};
  for (const auto& c : kCases) EXPECT_EQ(pluralCategory("ru", c.count), c.category) << c.count;
  EXPECT_EQ(pluralCategory("en", 1), "one");
  EXPECT_EQ(pluralCategory("en", 0), "other");
  EXPECT_EQ(pluralCategory("en", 1.5), "other");
}

TEST_F(I18nTest, TnSelectsRussianForms) {
  applyLanguage("ru");
  EXPECT_EQ(tn("units.project", 21), "21 проект");
  EXPECT_EQ(tn("units.project", 22), "22 проекта");
  EXPECT_EQ(tn("units.project", 25), "25 проектов");
  EXPECT_EQ(tn("units.project", 11), "11 проектов");
  // A fraction takes the "other" form, and the number keeps its decimal point in Russian too.
  EXPECT_EQ(tn("units.project", 1.5), "1.5 проекта");
  applyLanguage("en");
  EXPECT_EQ(tn("units.project", 1), "1 project");
  EXPECT_EQ(tn("units.project", 0), "0 projects");
}

TEST_F(I18nTest, KeyOnlyInEnglishFallsBackWhileRussian) {
  Catalogue english = parseOrDie(R"({"a": {"only": "English only", "n": {"one": "{count} x",
                                     "other": "{count} xs"}}, "b": {"both": "en"}})");
  Catalogue russian = parseOrDie(R"({"b": {"both": "ru"}})");
  EXPECT_EQ(translate(russian, english, "a.only"), "English only");
  EXPECT_EQ(translate(russian, english, "b.both"), "ru");
  EXPECT_EQ(translate(russian, english, "c.none"), "c.none");
  // The plural rules stay the current language's: 2 is "few" in Russian,
  // which the English entry lacks, so its "other" text is used.
  EXPECT_EQ(translatePlural(russian, english, "ru", "a.n", 2), "2 xs");
  // This count tells the two rule sets apart: 21 is "one" in Russian but "other" in English, so
  // English rules would give "21 xs".
  EXPECT_EQ(translatePlural(russian, english, "ru", "a.n", 21), "21 x");
}

TEST_F(I18nTest, MissingCategoryFallsBackToOtherThenToTheKey) {
  Catalogue catalogue = parseOrDie(R"({"p": {"onlyOther": {"other": "{count} any"},
                                     "noOther": {"one": "{count} one"}}})");
  EXPECT_EQ(translatePlural(catalogue, catalogue, "ru", "p.onlyOther", 1), "1 any");
  EXPECT_EQ(translatePlural(catalogue, catalogue, "ru", "p.noOther", 1), "1 one");
  // 5 is "many" in Russian. The entry has neither that form nor "other", so the key comes back;
  // the "one" text must not stand in for it.
  EXPECT_EQ(translatePlural(catalogue, catalogue, "ru", "p.noOther", 5), "p.noOther");
}

TEST_F(I18nTest, EmptyCataloguesGiveKeys) {
  Catalogue empty;
  EXPECT_EQ(translate(empty, empty, "common.cancel"), "common.cancel");
  EXPECT_EQ(translatePlural(empty, empty, "en", "units.task", 2), "units.task");
  EXPECT_EQ(translatePlural(empty, empty, "xx", "units.task", 2), "units.task");
}

TEST_F(I18nTest, UnknownPluralLanguageUsesItsCldrRulesOrOther) {
  // Compared with the root locale rather than a fixed word, so the test doesn't depend on which
  // category root gives for 1.
  EXPECT_EQ(pluralCategory("xx-not-a-language", 1), pluralCategory("root", 1));
  EXPECT_FALSE(pluralCategories("xx").empty());
}

TEST(FillPlaceholders, Rules) {
  // Filling is a single pass: a value of "{other}" is inserted as it is, even though a parameter
  // "other" exists. In "{{name}}" only the inner braces belong to the placeholder, which gives
  // "{x}". Names without a parameter and braces around anything but a plain name stay untouched.
  const struct {
    const char* text;
    TextParams params;
    const char* expected;
  } kCases[] = {
      {"Hello {name}", {{"name", "Ann"}}, "Hello Ann"},
      {"{a}{a} {b}", {{"a", 1}}, "11 {b}"},
      {"{ name } {na-me} {} {", {{"name", "x"}}, "{ name } {na-me} {} {"},
      {"{{name}}", {{"name", "x"}}, "{x}"},
      {"{name}", {{"name", "{other}"}, {"other", "no"}}, "{other}"},
      {"{snake_case1}", {{"snake_case1", 2.25}}, "2.25"},
      {"{n}", {{"n", -0.0}}, "0"},
      {"{n}", {{"n", 1e21}}, "1e+21"},
      {"Ünïcode {x} ✓", {{"x", "é"}}, "Ünïcode é ✓"},
      {"", {{"x", "y"}}, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(fillPlaceholders(c.text, c.params), c.expected) << c.text;
}

TEST(FillPlaceholders, NamesInOrder) {
  // A repeated name is listed once, at its first position, and {c-d} is left out because a hyphen
  // can't be part of a name.
  EXPECT_EQ(placeholderNames("{b} {a} {b} {c-d} {e_1}"),
            (std::vector<std::string>{"b", "a", "e_1"}));
}

TEST(FormatNumber, LikeThePage) {
  EXPECT_EQ(formatNumber(0), "0");
  EXPECT_EQ(formatNumber(21), "21");
  EXPECT_EQ(formatNumber(-3), "-3");
  EXPECT_EQ(formatNumber(100000), "100000");
  EXPECT_EQ(formatNumber(1.5), "1.5");
  EXPECT_EQ(formatNumber(0.1), "0.1");
  // Six significant digits, the default of C++ streams, would turn this into 1.23457e+06.
  EXPECT_EQ(formatNumber(1234567.5), "1234567.5");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), "-Infinity");
  // This is 2^53 + 1, which a double can't hold. Going through double would print
  // 9007199254740992, so integers need a path of their own.
  EXPECT_EQ(TextParam(int64_t{9007199254740993}).text(), "9007199254740993");
}

}  // namespace
}  // namespace velmora::shell
