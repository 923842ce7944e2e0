// Stored rows are read with a parser of their own; it must agree with the
// plain one on everything a row can hold.
#include <gtest/gtest.h>

#include "app/db/json_parse.h"

namespace velmora::store {
namespace {

TEST(ParseJson, AgreesWithThePlainParser) {
  std::string many = "{";
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i % 30) + "\": " + std::to_string(i) + (i < 39 ? ", " : "}");
  const char* cases[] = {
      R"({"id": "p", "name": "x", "content": {"type": "doc", "content": [{"type": "paragraph"}, {"type": "text", "text": "é \u00e9 \ud83d\ude00"}]}, "createdAt": 1772398800000, "n": -5, "f": 1.5, "big": 18446744073709551615})",
      R"({"b": 1, "a": 2, "b": 3})",  // a repeated key: first position, last value
      R"([1, [2, [3, {}]], [], null, true, false])",
      R"("just text")",
      "  {\"empty\": {}, \"list\": []}  ",
      many.c_str(),
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed.has_value());
    Json plain = Json::parse(text);
    EXPECT_EQ(*parsed, plain);
    EXPECT_EQ(parsed->dump(), plain.dump());  // member order too
  }
}

TEST(ParseJson, RejectsWhatIsNotExactlyOneValue) {
  for (const char* text : {"", "{", "{\"a\": }", "[1, 2", "{} {}", "nul", "{\"id\": \"t5\", broken"}) {
    EXPECT_FALSE(parseJson(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace velmora::store
