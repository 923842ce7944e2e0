// The four mcp_* commands on the command surface: argument checks and effects.
#include "src/mcp_bridge/mcp_commands.h"

#include <gtest/gtest.h>

#include "app/core/clock.h"
#include "app/core/event_loop.h"
#include "tests/mcp_bridge/bridge_fixture.h"

namespace velmora::testing {
namespace {

// The tests go through the registry, as a caller of the commands would, and use state_ directly
// only to see the effects.
class McpCommandsTest : public ::testing::Test {
 protected:
  McpCommandsTest() { mcp_bridge::registerMcpCommands(registry_, state_, sink_.sink()); }

  // Arguments are given as JSON text so that the exact written form of a number, such as 0.0 or
  // 8765.5, reaches the command.
  core::InvokeResult invoke(const std::string& name, const std::string& args) {
    return registry_.invoke(name, Json::parse(args));
  }

  // Members are destroyed in reverse order: the registry with its commands goes first, then the
  // bridge they act on, and last the sink that the bridge calls.
  RecordingSink sink_;
  mcp_bridge::McpState state_;
  core::CommandRegistry registry_;
};

TEST_F(McpCommandsTest, ArgumentsOfTheWrongShapeAreRefusedBeforeTheCommandRuns) {
  // 65536 is one above the largest port. Strings are not converted to numbers, a fraction is not
  // rounded, and an array is refused even when its values would fit by position, because arguments
  // are taken by name.
  const struct {
    const char* command;
    const char* args;
  } cases[] = {
      {"mcp_start", R"({"port": 70000, "token": "t"})"},
      {"mcp_start", R"({"port": 65536, "token": "t"})"},
      {"mcp_start", R"({"port": -1, "token": "t"})"},
      {"mcp_start", R"({"port": 8765.5, "token": "t"})"},
      {"mcp_start", R"({"port": "8765", "token": "t"})"},
      {"mcp_start", R"({"token": "t"})"},
      {"mcp_start", R"({"port": 0, "token": 5})"},
      {"mcp_start", R"({"port": 0, "token": null})"},
      {"mcp_start", R"({"port": 0})"},
      {"mcp_start", R"([0, "t"])"},
      {"mcp_set_catalog", R"({"catalog": ["not", "text"]})"},
      {"mcp_set_catalog", R"({})"},
      {"mcp_respond", R"({"requestId": -1, "result": "x"})"},
      {"mcp_respond", R"({"requestId": 0.5, "result": "x"})"},
      {"mcp_respond", R"({"requestId": "0", "result": "x"})"},
      {"mcp_respond", R"({"requestId": 0, "result": {"ok": true}})"},
      {"mcp_respond", R"({"result": "x"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    core::InvokeResult r = invoke(c.command, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("invalid arguments"), std::string::npos) << r.error;
  }
  // No refused row may leave a trace: a start would show in running(), and a stored catalogue
  // would replace the initial "[]".
  EXPECT_FALSE(state_.running());
  EXPECT_EQ(state_.catalog(), "[]");
}

TEST_F(McpCommandsTest, TheCommandsDriveTheBridgeAndAnswerNull) {
  // The catalogue is a string that itself contains JSON, hence the escaped inner quotes. It is
  // stored as text.
  core::InvokeResult r = invoke("mcp_set_catalog", R"({"catalog": "[{\"name\":\"a\"}]"})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.result.is_null());
  EXPECT_EQ(state_.catalog(), R"([{"name":"a"}])");

  EXPECT_TRUE(invoke("mcp_stop", "{}").result.is_null());  // while stopped
  // 18446744073709551615 is the largest 64-bit value, and 1.8446744073709552e19 on the next line
  // is 2 to the power of 64, one above it. Both are accepted, and as no call is pending, neither
  // has an effect.
  EXPECT_TRUE(invoke("mcp_respond", R"({"requestId": 18446744073709551615, "result": "x"})").ok);
  EXPECT_TRUE(invoke("mcp_respond", R"({"requestId": 1.8446744073709552e19, "result": "x"})").ok);

  // 0.0 is written as a fraction but has a whole value, so it counts as port 0, while 8765.5 is
  // refused.
  r = invoke("mcp_start", R"({"port": 0.0, "token": "tok"})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.result.is_null());
  uint16_t port = *state_.servingPort();
  RawHttpClient client(port);
  client.send(postTool(R"({"name":"list_projects"})", "Authorization: Bearer tok"));
  auto call = sink_.next();
  ASSERT_TRUE(call);
  // The id is 0 because this is the first call on a new state. The result is again a string, which
  // the caller receives as the body.
  r = invoke("mcp_respond", R"({"requestId": 0, "result": "{\"ok\":true,\"result\":[]}"})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(client.read().body, R"({"ok":true,"result":[]})");

  EXPECT_TRUE(invoke("mcp_stop", "{}").ok);
  EXPECT_FALSE(state_.running());
}

TEST_F(McpCommandsTest, AStartOnABusyPortFailsWithTheSystemsText) {
  mcp_bridge::McpState other;
  // This bridge only has to occupy a port, so it needs no sink.
  ASSERT_TRUE(other.start(0, "x", nullptr).ok());
  // The arguments are built in code because the port is known only at run time. They are valid, so
  // the error comes from the start itself.
  core::InvokeResult r = registry_.invoke("mcp_start", Json{{"port", *other.servingPort()}, {"token", "t"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Address already in use");
  EXPECT_FALSE(state_.running());
}

TEST(McpLoopSinkTest, CallsRunOnTheCoreLoopAndAStoppedLoopCannotTakeThem) {
  core::SystemClock clock;
  core::EventLoop loop(clock);
  loop.start();
  mcp_bridge::McpState state;
  std::promise<bool> ranOnLoop;
  // The handler returns nothing. The sink that postToLoop makes around it supplies the true or
  // false the bridge needs, and gives false once the loop has stopped.
  auto sink = mcp_bridge::postToLoop(loop, [&](const mcp_bridge::McpRequest& call) {
    // A promise takes one value only, so a second run of the handler would throw. The request sent
    // after loop.stop() must not get this far.
    ranOnLoop.set_value(loop.isLoopThread());
    state.respond(call.requestId, "\"from the loop\"");
  });
  ASSERT_TRUE(state.start(0, "t", sink).ok());
  {
    RawHttpClient client(*state.servingPort());
    EXPECT_EQ(client.request(postTool(R"({"name":"x"})", "Authorization: Bearer t")).body, "\"from the loop\"");
    // The handler sets the value before it answers, so after a finished request get() returns
    // without waiting.
    EXPECT_TRUE(ranOnLoop.get_future().get());
  }
  // The bridge itself keeps running. The next request is still accepted and refused only at the
  // hand-over to the loop.
  loop.stop();
  RawHttpClient client(*state.servingPort());
  RawResponse r = client.request(postTool(R"({"name":"x"})", "Authorization: Bearer t"));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, errorJson("webview unreachable"));
}

}  // namespace
}  // namespace velmora::testing
