/*
 * Feeds argument lists to parseOptions and checks the parsed values or the refusal.
 */
#include "src/lib/cli.h"

#include <gtest/gtest.h>

namespace velmora::lib {
namespace {

TEST(ParseOptions, AcceptsTheDocumentedForms) {
  auto o = parseOptions({"--serve", "--port", "8080", "--data-dir", "/tmp/x"});
  ASSERT_TRUE(o.ok()) << o.message();
  EXPECT_TRUE(o.value().serve);
  EXPECT_EQ(o.value().port, 8080);
  EXPECT_EQ(o.value().dataDir, "/tmp/x");

  // The value may also follow an equals sign. Port 1 is the lowest accepted, and a relative
  // directory passes.
  auto eq = parseOptions({"--port=1", "--data-dir=rel"});
  ASSERT_TRUE(eq.ok()) << eq.message();
  EXPECT_EQ(eq.value().port, 1);
  EXPECT_FALSE(eq.value().serve);
}

TEST(ParseOptions, RefusesBadInputWithAClearMessage) {
  // 0 and 65536 lie just outside the port range, and "80a" must not be read as 80.
  const std::vector<std::vector<std::string>> bad = {
      {"--port"}, {"--port", "0"}, {"--port", "65536"}, {"--port", "80a"}, {"--port", "-1"},
      {"--data-dir"}, {"--data-dir="}, {"--frobnicate"}, {"serve"},
  };
  for (const auto& args : bad) {
    auto o = parseOptions(args);
    EXPECT_FALSE(o.ok()) << args[0];
    if (!o.ok()) {
      EXPECT_FALSE(o.message().empty());
    }
  }
}

}  // namespace
}  // namespace velmora::lib
