// velmora-mcp driven over pipes against a real bridge, answered from the test
// the way the core's executor would answer.
#include <gtest/gtest.h>

#include <future>

#include "tests/mcp_server/adapter_process.h"
#include "tests/mcp_bridge/bridge_fixture.h"

namespace velmora::testing {
namespace {

// The second tool has a nullable field to exercise the schema translation, and the last entry has
// no name, so the adapter is expected to list two tools out of three entries.
const char* kCatalogue =
    R"([{"name":"list_projects","description":"List all projects.","inputSchema":{"type":"object","properties":{}}},)"
    R"({"name":"move_project","description":"Move a project.","inputSchema":{"type":"object","properties":)"
    R"({"projectId":{"type":"string","description":"Project id"},)"
    R"("folderId":{"type":"string","nullable":true,"description":"Destination folder id"}},"required":["projectId"]}},)"
    R"({"description":"no name, skipped"}])";

// Lets a test play both ends: it speaks JSON-RPC to the adapter process as the client, and takes
// the calls that reach the bridge from sink_ and answers them through state_ as the app would.
class AdapterTest : public BridgeTest {
 protected:
  // Port and token are all the adapter is given to find the bridge; another token can be passed to
  // provoke a refusal.
  std::map<std::string, std::string> env(const std::string& token = "secret") {
    return {{"VELMORA_MCP_PORT", std::to_string(port_)}, {"VELMORA_MCP_TOKEN", token}};
  }
  // Answers the next call the bridge receives with `outcome`.
  std::future<mcp_bridge::McpRequest> answerNext(std::string outcome) {
    // Has to run on its own thread and be started before the request, because request() blocks
    // until the outcome is in. A deferred task would not run until get(), which comes after the
    // request. The outcome is captured by copy since the parameter is gone by then.
    return std::async(std::launch::async, [this, outcome] {
      auto call = sink_.next();
      // The exception is kept in the future and rethrown by get(), so it surfaces in the test's
      // own thread.
      if (!call) throw std::runtime_error("no call reached the bridge");
      state_->respond(call->requestId, outcome);
      return *call;
    });
  }
  static Json callParams(const std::string& name, std::optional<Json> arguments = std::nullopt) {
    Json params{{"name", name}};
    // Without arguments the member is left out altogether, which differs from sending an empty
    // object.
    if (arguments) params["arguments"] = *arguments;
    return params;
  }
  static std::string text(const Json& toolResult) { return toolResult["content"][0]["text"].get<std::string>(); }
};

TEST_F(AdapterTest, InitializeAnswersTheClientsVersionWhenSupportedElseTheNewest) {
  AdapterProcess adapter(env());
  const struct {
    // A Json value rather than a string, so the table can also ask with a number or, through null,
    // with no version at all.
    Json asked;
    const char* answered;
  } cases[] = {
      {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"}, {"2024-11-05", "2024-11-05"},
      {"2099-01-01", "2025-06-18"}, {Json(), "2025-06-18"},       {42, "2025-06-18"},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.dump());
    Json params{{"capabilities", Json::object()}, {"clientInfo", {{"name", "test"}, {"version", "1"}}}};
    // The null row leaves the member out, so it tests a client that names no version.
    if (!c.asked.is_null()) params["protocolVersion"] = c.asked;
    Json answer = adapter.request(++id, "initialize", params);
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    EXPECT_EQ(answer["id"], id);
    EXPECT_EQ(answer["result"]["protocolVersion"], c.answered);
    EXPECT_EQ(answer["result"]["serverInfo"]["name"], "velmora");
    EXPECT_TRUE(answer["result"]["capabilities"]["tools"].is_object());
  }
}

TEST_F(AdapterTest, JsonRpcHousekeepingPingNotificationsAndErrors) {
  AdapterProcess adapter(env());
  // request() returns the next unread line, so an answer to this notification would be taken for
  // the ping's and fail the check below.
  adapter.send(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
  EXPECT_EQ(adapter.request("p-1", "ping")["result"], Json::object());  // the notification got no answer

  adapter.sendLine("{not json");
  Json parseError = *adapter.read();
  // The codes are those of JSON-RPC 2.0: -32700 for text that does not parse, -32601 for an
  // unknown method and -32602 for bad parameters, here a tools/call without a name. The first has
  // a null id because none could be read.
  EXPECT_EQ(parseError["error"]["code"], -32700);
  EXPECT_TRUE(parseError["id"].is_null());

  EXPECT_EQ(adapter.request(7, "resources/list")["error"]["code"], -32601);
  EXPECT_EQ(adapter.request(8, "tools/call", Json{{"arguments", Json::object()}})["error"]["code"], -32602);

  // The middle member has no id and is thus a notification, so three members give an array of two
  // answers, in the order of the requests.
  adapter.sendLine(R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"x"},{"jsonrpc":"2.0","id":2,"method":"ping"}])");
  Json batch = *adapter.read();
  ASSERT_TRUE(batch.is_array());
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0]["id"], 1);
  EXPECT_EQ(batch[1]["id"], 2);

  // End of input is the client's way to end the session, and the adapter should take it as a
  // normal exit with status 0.
  adapter.closeInput();
  ASSERT_TRUE(adapter.waitExit(5000));
  EXPECT_EQ(adapter.exitCode(), 0);
}

TEST_F(AdapterTest, ToolsListTurnsTheCatalogueIntoMcpTools) {
  state_->setCatalog(kCatalogue);
  AdapterProcess adapter(env());
  Json answer = adapter.request(1, "tools/list");
  const Json& tools = answer["result"]["tools"];
  // The nameless entry of kCatalogue is skipped, which leaves two; the dump shows the whole answer
  // if the count is off.
  ASSERT_EQ(tools.size(), 2u) << answer.dump();
  EXPECT_EQ(tools[0]["name"], "list_projects");
  EXPECT_EQ(tools[0]["description"], "List all projects.");
  EXPECT_EQ(tools[0]["inputSchema"], Json::parse(R"({"type":"object","properties":{}})"));
  const Json& folder = tools[1]["inputSchema"]["properties"]["folderId"];
  EXPECT_EQ(folder, Json::parse(R"({"type":["string","null"],"description":"Destination folder id"})"));
  EXPECT_EQ(tools[1]["inputSchema"]["required"], Json::parse(R"(["projectId"])"));
}

TEST_F(AdapterTest, ToolCallsPassArgumentsAndTurnOutcomesIntoResults) {
  AdapterProcess adapter(env());

  // The responder is armed before the request is sent, because the request does not return until
  // the bridge has its outcome.
  auto call = answerNext(R"({"ok":true,"result":[{"id":"p1","name":"Plan"}]})");
  Json answer = adapter.request(1, "tools/call", callParams("list_projects"));
  EXPECT_EQ(call.get().args, Json::object());  // no arguments: {}
  EXPECT_EQ(answer["result"]["isError"], false);
  // The text is formatted JSON, so it is parsed again and compared by content, not by spacing.
  EXPECT_EQ(Json::parse(text(answer["result"])), Json::parse(R"([{"id":"p1","name":"Plan"}])"));

  call = answerNext(R"({"ok":false,"error":"project not found: nope"})");
  answer = adapter.request(2, "tools/call", callParams("get_project", Json{{"projectId", "nope"}}));
  mcp_bridge::McpRequest seen = call.get();
  EXPECT_EQ(seen.name, "get_project");
  EXPECT_EQ(seen.args, Json({{"projectId", "nope"}}));
  EXPECT_EQ(answer["result"]["isError"], true);
  EXPECT_EQ(text(answer["result"]), "project not found: nope");

  // An outcome that is not JSON still becomes a tool result with isError set, so the client sees a
  // failed call and not a protocol error.
  call = answerNext("not json at all");
  answer = adapter.request(3, "tools/call", callParams("x"));
  // The request itself is of no interest here, but get() would rethrow if no call had reached the
  // bridge.
  call.get();
  EXPECT_EQ(answer["result"]["isError"], true);
  EXPECT_NE(text(answer["result"]).find("not JSON"), std::string::npos);
}

TEST_F(AdapterTest, APingIsAnsweredWhileAToolCallWaitsForTheApp) {
  AdapterProcess adapter(env());
  // Sent without waiting, since request() would block on an answer that the test itself gives
  // further down.
  adapter.send(Json{{"jsonrpc", "2.0"}, {"id", "slow"}, {"method", "tools/call"}, {"params", callParams("x")}});
  // Once the call has reached the bridge it is surely pending, so the ping below really overlaps
  // with it.
  auto call = sink_.next();
  ASSERT_TRUE(call);
  Json pong = adapter.request("ping", "ping");
  EXPECT_EQ(pong["id"], "ping");
  state_->respond(call->requestId, R"({"ok":true,"result":null})");
  Json slow = *adapter.read();
  EXPECT_EQ(slow["id"], "slow");
  EXPECT_EQ(slow["result"]["isError"], false);
}

TEST_F(AdapterTest, ACallTheClientCancelledGetsNoAnswer) {
  AdapterProcess adapter(env());
  adapter.send(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", callParams("x")}});
  auto call = sink_.next();
  ASSERT_TRUE(call);
  adapter.send(Json{{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 1}}}});
  // The ping follows the cancellation down the same pipe, so its answer shows that the adapter has
  // read past the cancellation before the outcome is released.
  EXPECT_EQ(adapter.request(2, "ping")["id"], 2);
  state_->respond(call->requestId, R"({"ok":true,"result":1})");
  EXPECT_EQ(adapter.request(3, "ping")["id"], 3);  // nothing for id 1 came before it
}

TEST_F(AdapterTest, FailuresBecomeClearErrorTextsInsteadOfHangs) {
  // Stands for an app that is not running: nothing may listen on this port during the test.
  const uint16_t nothingThere = freePort();
  const struct {
    const char* label;
    std::map<std::string, std::string> env;
    const char* expected;
  } cases[] = {
      {"app not running", {{"VELMORA_MCP_PORT", std::to_string(nothingThere)}, {"VELMORA_MCP_TOKEN", "secret"}},
       "Velmora is not reachable"},
      {"wrong token", env("wrong"), "Velmora refused the MCP token"},
      {"no token", {{"VELMORA_MCP_PORT", std::to_string(port_)}}, "VELMORA_MCP_TOKEN is not set"},
      {"port not a number", {{"VELMORA_MCP_PORT", "80x"}, {"VELMORA_MCP_TOKEN", "secret"}}, "VELMORA_MCP_PORT must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AdapterProcess adapter(c.env);
    // The limit of five seconds makes a hang fail the test, because request() throws when no line
    // arrives in time.
    Json answer = adapter.request(1, "tools/call", callParams("list_projects"), 5000);
    EXPECT_EQ(answer["result"]["isError"], true);
    EXPECT_NE(text(answer["result"]).find(c.expected), std::string::npos) << text(answer["result"]);
    // The built-in catalogue is listed all the same, so the assistant knows
    // the tools and learns the reason from its first call.
    Json listing = adapter.request(2, "tools/list", Json::object(), 5000);
    ASSERT_TRUE(listing["result"]["tools"].is_array()) << listing.dump();
    // The size of the built-in catalogue; a tool added to it or removed from it changes this
    // number.
    EXPECT_EQ(listing["result"]["tools"].size(), 13u);
    EXPECT_EQ(listing["result"]["tools"][0]["name"], "list_projects");
  }
  // None of the four set-ups may let a call through to the app, the one with the wrong token
  // included, so the sink must still be empty.
  EXPECT_FALSE(sink_.next(100).has_value());
}

TEST_F(AdapterTest, AnAppThatDoesNotAnswerInTimeIsReportedAsSuch) {
  mcp_bridge::McpOptions options;
  // Far below the ten seconds request() waits, so the bridge gives up first and its timeout text
  // reaches the client. Nobody takes the call from sink_ in this test.
  options.replyTimeoutMs = 200;
  startBridge(options);
  AdapterProcess adapter(env());
  Json answer = adapter.request(1, "tools/call", callParams("x"));
  EXPECT_EQ(answer["result"]["isError"], true);
  EXPECT_NE(text(answer["result"]).find("timeout waiting for app"), std::string::npos);
}

TEST_F(AdapterTest, AReconnectAfterTheBridgeRestartsIsTransparent) {
  AdapterProcess adapter(env());
  EXPECT_TRUE(adapter.request(1, "tools/list")["result"]["tools"].is_array());  // keeps its connection
  state_->stop();
  // The same port and token are used again because the adapter got them in its environment at
  // start and cannot learn new ones. The start is retried for up to three seconds in case the port
  // is not free at once.
  ASSERT_TRUE(eventually([&] { return state_->start(port_, "secret", sink_.sink()).ok(); }, 3000));
  auto call = answerNext(R"({"ok":true,"result":"again"})");
  Json answer = adapter.request(2, "tools/call", callParams("x"));
  call.get();
  EXPECT_EQ(answer["result"]["isError"], false);
  // A string result is written as JSON too, so the quotes are part of the text.
  EXPECT_EQ(text(answer["result"]), "\"again\"");
}

}  // namespace
}  // namespace velmora::testing
