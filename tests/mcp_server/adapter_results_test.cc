// How the adapter turns catalogue entries and outcomes into MCP shapes, and
// what it lists when the app cannot be asked.
#include <gtest/gtest.h>

#include "mcp-server/bridge_client.h"
#include "tests/mcp_bridge/raw_http_client.h"

namespace velmora::mcp_adapter {
namespace {

// A result is carried as indented JSON text, so a missing one reads "null". An error string is
// passed on without quotes, an error object as compact JSON, and an answer without "ok" is quoted
// back inside an error.
TEST(AdapterResultsTest, OutcomesBecomeToolResults) {
  const struct {
    const char* outcome;
    bool isError;
    std::string text;
  } cases[] = {
      {R"({"ok":true,"result":{"id":"a","deleted":true}})", false, "{\n  \"id\": \"a\",\n  \"deleted\": true\n}"},
      {R"({"ok":true,"result":[]})", false, "[]"},
      {R"({"ok":true})", false, "null"},
      {R"({"ok":false,"error":"unknown tool: frobnicate"})", true, "unknown tool: frobnicate"},
      {R"({"ok":false,"error":{"code":1}})", true, R"({"code":1})"},
      {R"({"ok":false})", true, "unknown error"},
      {R"({"result":1})", true, R"(Velmora sent an answer this server does not understand: {"result":1})"},
      {R"([1])", true, "Velmora sent an answer this server does not understand: [1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    Json result = outcomeToToolResult(Json::parse(c.outcome));
    EXPECT_EQ(result["isError"], c.isError);
    // Stops the row here if the content is not exactly one item, since the checks below index item
    // 0.
    ASSERT_EQ(result["content"].size(), 1u);
    EXPECT_EQ(result["content"][0]["type"], "text");
    EXPECT_EQ(result["content"][0]["text"], c.text);
  }
}

// A field with "nullable":true gets the type pair ["string","null"], while "nullable":false is
// simply removed. A missing schema, or one without a type, gets "type":"object"; a missing
// description is not invented.
TEST(AdapterResultsTest, CatalogueEntriesBecomeToolsWithStandardSchemas) {
  const struct {
    const char* entry;
    const char* tool;
  } cases[] = {
      {R"({"name":"a","description":"d","inputSchema":{"type":"object","properties":{}}})",
       R"({"name":"a","description":"d","inputSchema":{"type":"object","properties":{}}})"},
      {R"({"name":"b","inputSchema":{"type":"object","properties":{"f":{"type":"string","nullable":true,"description":"x"},)"
       R"("g":{"type":"string","nullable":false}}}})",
       R"({"name":"b","inputSchema":{"type":"object","properties":{"f":{"type":["string","null"],"description":"x"},)"
       R"("g":{"type":"string"}}}})"},
      {R"({"name":"c"})", R"({"name":"c","inputSchema":{"type":"object"}})"},
      {R"({"name":"d","inputSchema":{"properties":{}}})", R"({"name":"d","inputSchema":{"properties":{},"type":"object"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Comparing the dumps makes member order count: in the last row the added "type" has to follow
    // "properties".
    EXPECT_EQ(toMcpTool(Json::parse(c.entry)).dump(), Json::parse(c.tool).dump());
  }
}

TEST(AdapterResultsTest, AFallbackListingStandsInOnlyWhenTheAppCannotBeAsked) {
  BridgeConfig config;
  // Nothing may be listening on this port, because both clients below have to fail to connect.
  config.port = testing::freePort();
  config.token = "t";
  config.connectTimeoutMs = 1000;
  BridgeClient withoutFallback(config);
  Result<Json> listed = withoutFallback.listTools();
  ASSERT_FALSE(listed.ok());
  // The text is checked only up to the colon, as the port number differs from run to run.
  EXPECT_NE(listed.message().find("Velmora is not reachable on 127.0.0.1:"), std::string::npos);

  config.fallbackTools = Json::parse(R"([{"name":"list_projects","inputSchema":{"type":"object"}}])");
  BridgeClient withFallback(config);
  listed = withFallback.listTools();
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value(), config.fallbackTools);
  // The fallback covers the listing alone. A call still needs the app, so it comes back as a tool
  // result with isError set, even for a tool the fallback names.
  Json call = withFallback.callTool("list_projects", Json::object());
  EXPECT_EQ(call["isError"], true);  // the calls still say why
}

}  // namespace
}  // namespace velmora::mcp_adapter
