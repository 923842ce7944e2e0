// The controller against the real bridge server: it follows the settings once
// the store has loaded, and a tool call travels HTTP -> core loop -> executor
// -> mcp_respond -> HTTP.
#include "app/ai/bridge_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/ai/tool_calls.h"
#include "app/ai/tool_catalog.h"
#include "app/ai/tool_executor.h"
#include "app/core/command_registry.h"
#include "app/documents/search_service.h"
#include "src/mcp_bridge/mcp_commands.h"
#include "tests/db/database_test_support.h"
#include "tests/mcp_bridge/raw_http_client.h"
#include "tests/store/store_test_support.h"

namespace velmora::ai {
namespace {

using velmora::testing::portAccepts;
using velmora::testing::RawHttpClient;

// The doubled CRLF ends the headers; this GET sends no body.
std::string getTools(const std::string& token) {
  return "GET /mcp/tools HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

// Content-Length counts the bytes of body, so it is taken from the very string that is sent.
std::string postTool(const std::string& body, const std::string& token) {
  return "POST /mcp/tool HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Wires a store, executor and bridge server together around one command registry. The controller
// is left out until makeController, so a test decides whether it first sees a loaded or an
// unloaded store.
class BridgeControllerTest : public ::testing::Test {
 protected:
  BridgeControllerTest()
      : harness_(dir_.path()),
        search_([this] {
          return documents::SearchRecords{harness_.state().projects, harness_.state().folders, std::nullopt,
                                          [this](const store::Project& p) { return harness_.store().contentOf(p.id); }};
        }),
        executor_(harness_.store(), search_) {
    port_ = velmora::testing::freePort();
    // Calls reach the loop the way the program's sink posts them; the test
    // thread runs the loop.
    mcp_bridge::registerMcpCommands(registry_, bridge_, [this](const mcp_bridge::McpRequest& call) {
      // The call is captured by value because the posted task runs after this callback has
      // returned, when the reference may be gone.
      harness_.loop().post(
          [this, call] { answerToolCall(executor_, registry_, call.requestId, call.name, call.args, nullptr); });
      return true;
    });
  }
  ~BridgeControllerTest() override {
    // The controller goes first, so it is no longer there to react while the bridge is being
    // stopped.
    controller_.reset();
    bridge_.stop();
  }

  void makeController() {
    controller_ = std::make_unique<McpBridgeController>(harness_.store(), registry_,
                                                        [this](const std::string& line) { logs_.push_back(line); });
  }
  void setMcp(const Json& patch) {
    // A server still finishing its last answer keeps its port, and a restart
    // on that port then fails by design; settings change between requests here.
    for (int i = 0; i < 200 && bridge_.handlingRequest(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(harness_.store().setMcpSettings(patch).ok());
    harness_.settle();
  }
  // Tells whether the bridge answers on port, giving a change up to 100 rounds of 20 ms, about two
  // seconds. A refused connection ends the wait with false at once; an accepted one ends it early
  // only if bridge_ itself reports that port, since an old server may still be closing there.
  bool serving(uint16_t port) {
    // A stopped server frees its port within moments.
    for (int i = 0; i < 100; ++i) {
      if (!portAccepts(port)) return false;
      if (bridge_.running() && bridge_.servingPort() == port) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return portAccepts(port);
  }
  // One HTTP request while the test thread keeps the core loop running.
  velmora::testing::RawResponse request(const std::string& bytes, uint16_t port = 0) {
    // std::launch::async is needed: a deferred task would make wait_for report deferred each time
    // and the loop below would never end. The reference captures hold because get waits for the
    // result before the locals go.
    auto answer = std::async(std::launch::async, [&] {
      RawHttpClient client(port ? port : port_);
      return client.request(bytes);
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) harness_.settle();
    return answer.get();
  }

  // Declaration order matters: harness_ takes the path of dir_, and executor_ takes harness_ and
  // search_, so each is built after what it uses and destroyed before it.
  store::testing::TempDir dir_;
  store::testing::StoreHarness harness_;
  documents::SearchService search_;
  ToolExecutor executor_;
  core::CommandRegistry registry_;
  mcp_bridge::McpState bridge_;
  std::unique_ptr<McpBridgeController> controller_;
  std::vector<std::string> logs_;
  uint16_t port_ = 0;
};

TEST_F(BridgeControllerTest, StartsOnlyAfterLoadingAndServesTheCatalogue) {
  harness_.hydrate();
  setMcp({{"enabled", true}, {"port", port_}, {"token", "tok"}});
  harness_.close();
  harness_.open();  // a restart: the settings are stored, the store not loaded yet

  makeController();
  // Gives a controller that acted on the unloaded store the chance to open the port, which must
  // still refuse.
  harness_.settle();
  EXPECT_FALSE(portAccepts(port_));
  harness_.hydrate();
  ASSERT_TRUE(serving(port_));
  velmora::testing::RawResponse r = request(getTools("tok"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, catalogText());
  EXPECT_TRUE(logs_.empty());
}

TEST_F(BridgeControllerTest, FollowsEnabledTokenAndPortChanges) {
  harness_.hydrate();
  makeController();
  EXPECT_FALSE(portAccepts(port_));

  setMcp({{"enabled", true}, {"port", port_}});
  EXPECT_FALSE(portAccepts(port_)) << "no token, no bridge";

  // The patch names the token alone; enabled and port keep their values from the patch before, and
  // together they complete the settings.
  setMcp({{"token", "first"}});
  ASSERT_TRUE(serving(port_));
  EXPECT_EQ(request(getTools("first")).status, 200);

  // A new token must end the old one's access at once.
  setMcp({{"token", "second"}});
  ASSERT_TRUE(serving(port_));
  EXPECT_EQ(request(getTools("first")).status, 401);
  EXPECT_EQ(request(getTools("second")).status, 200);

  const uint16_t other = velmora::testing::freePort();
  setMcp({{"port", other}});
  ASSERT_TRUE(serving(other));
  EXPECT_FALSE(portAccepts(port_));
  EXPECT_EQ(request(getTools("second"), other).status, 200);

  setMcp({{"enabled", false}});
  EXPECT_FALSE(serving(other));
  EXPECT_FALSE(bridge_.running());
  EXPECT_TRUE(logs_.empty());
}

TEST_F(BridgeControllerTest, AnOccupiedPortIsLoggedAndNothingElseHappens) {
  mcp_bridge::McpState squatter;
  // A second bridge in the same process takes the port first, so the controller's own start has to
  // fail.
  ASSERT_TRUE(squatter.start(port_, "x", nullptr).ok());
  harness_.hydrate();
  makeController();
  setMcp({{"enabled", true}, {"port", port_}, {"token", "tok"}});
  EXPECT_FALSE(bridge_.running());
  EXPECT_EQ(logs_, std::vector<std::string>{"MCP bridge: Address already in use"});
  // The failed start does not switch the setting off.
  EXPECT_TRUE(harness_.state().settings.mcp.enabled);
}

TEST_F(BridgeControllerTest, AToolCallRunsOnTheCoreLoopAndItsOutcomeIsTheResponse) {
  harness_.hydrate();
  makeController();
  setMcp({{"enabled", true}, {"port", port_}, {"token", "tok"}});
  ASSERT_TRUE(serving(port_));

  // The HTTP thread blocks until the answer comes, while request keeps the loop turning on this
  // thread, which is where the project gets created.
  velmora::testing::RawResponse r =
      request(postTool(R"({"name":"create_project","args":{"name":"Via bridge"}})", "tok"));
  EXPECT_EQ(r.status, 200);
  Json outcome = Json::parse(r.body);
  EXPECT_EQ(outcome["ok"], true);
  EXPECT_EQ(outcome["result"]["name"], "Via bridge");
  ASSERT_EQ(harness_.state().projects.size(), 1u);
  EXPECT_EQ(harness_.state().projects[0].id, outcome["result"]["id"]);

  // A tool's failure is still HTTP 200, with ok false in the body; a missing args member is
  // checked like an empty object.
  r = request(postTool(R"({"name":"get_project"})", "tok"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"ok":false,"error":"missing required field: projectId"})");
}

}  // namespace
}  // namespace velmora::ai
