// POST /mcp/tool: body checks, hand-over to the sink, answers, time-outs.
#include <gtest/gtest.h>

#include <future>

#include "app/core/clock.h"
#include "tests/mcp_bridge/bridge_fixture.h"

namespace velmora::testing {
namespace {

TEST_F(BridgeTest, BodiesWithoutAUsableNameAreRefusedBeforeAnyCall) {
  // The error text tells two checks apart. Bytes that are not valid UTF-8 give "bad body"; valid
  // text that is not JSON, or has no non-empty string as its top-level name, gives "missing tool
  // name". In the last row the JSON is complete and the broken sequence comes after it, so the
  // whole body is checked, not just the name.
  const struct {
    const char* label;
    std::string body;
    std::string error;
  } cases[] = {
      {"not JSON", "hello", "missing tool name"},
      {"name is a number", R"({"name": 5})", "missing tool name"},
      {"name is empty", R"({"name": "", "args": {}})", "missing tool name"},
      {"no name", R"({"args": {"name": "x"}})", "missing tool name"},
      {"an array", R"(["list_projects"])", "missing tool name"},
      {"empty body", "", "missing tool name"},
      {"trailing garbage", R"({"name":"x"} x)", "missing tool name"},
      {"nesting too deep to parse safely",
       R"({"name":"x","args":)" + std::string(1000, '[') + std::string(1000, ']') + "}", "missing tool name"},
      {"invalid UTF-8", std::string("{\"name\":\"x\xff\"}"), "bad body"},
      {"overlong UTF-8 encoding", std::string("{\"name\":\"\xc0\xaf\"}"), "bad body"},
      {"UTF-8 encoded surrogate", std::string("{\"name\":\"\xed\xa0\x80\"}"), "bad body"},
      {"truncated UTF-8 sequence", std::string("{\"name\":\"x\"}\xe2\x82"), "bad body"},
  };
  // One connection serves all rows: a refused body inside well-formed HTTP leaves it open, unlike
  // the malformed requests, which end it.
  RawHttpClient client(port_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RawResponse r = client.request(postTool(c.body));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, errorJson(c.error));
  }
  EXPECT_FALSE(sink_.next(100).has_value());
  EXPECT_EQ(state_->requestCounter(), 0u);  // refused bodies take no id
}

TEST_F(BridgeTest, CallsCarryNameAndArgsAndTheAnswerComesBackUnchanged) {
  // A missing args becomes an empty object, while an explicit null stays null. Args need not be an
  // object, and other members such as extra are left out of the call. In the third row b stands
  // before a, so sorted keys would show up in the dump.
  const struct {
    std::string body;
    Json args;
  } cases[] = {
      {R"({"name":"list_projects"})", Json::object()},
      {R"({"name":"x","args":null})", Json()},
      {R"({"args":{"b":1,"a":[true,"ü"]},"name":"get_project","extra":1})", Json::parse(R"({"b":1,"a":[true,"ü"]})")},
      {R"({"name":"x","args":"text"})", Json("text")},
  };
  RawHttpClient client(port_);
  uint64_t expectedId = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    client.send(postTool(c.body));
    auto call = sink_.next();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->requestId, expectedId++);
    EXPECT_EQ(call->args, c.args);
    EXPECT_EQ(call->args.dump(), c.args.dump());  // member order kept
    EXPECT_EQ(call->toEventPayload().dump(),
              R"({"requestId":)" + std::to_string(call->requestId) + R"(,"name":")" + call->name +
                  R"(","args":)" + c.args.dump() + "}");
    // The uneven spacing and the two trailing spaces would be lost if the bridge parsed the answer
    // and wrote it out again.
    const std::string answer = "{\"ok\":true,\"result\":{\"x\": 1, \"n\":\"\xc3\xa9\"}}  ";
    state_->respond(call->requestId, answer);
    RawResponse r = client.read();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, answer);
  }
  EXPECT_EQ(state_->pendingCount(), 0u);
}

TEST_F(BridgeTest, AnAnswerGivenBeforeTheSinkReturnsIsNotLost) {
  state_ = std::make_unique<mcp_bridge::McpState>();
  // The sink has to call back into the state it is given to, so it captures a plain pointer while
  // state_ keeps ownership.
  mcp_bridge::McpState* state = state_.get();
  ASSERT_TRUE(state->start(0, "secret", [state](const mcp_bridge::McpRequest& call) {
                     // The answer arrives while the bridge is still inside the sink call. The id
                     // must therefore be pending before the sink is called; otherwise the answer
                     // would count as unknown, be dropped, and the request would end in a 504.
                     state->respond(call.requestId, "\"at once\"");
                     return true;
                   }).ok());
  RawHttpClient client(*state->servingPort());
  EXPECT_EQ(client.request(postTool(R"({"name":"x"})")).body, "\"at once\"");
}

TEST_F(BridgeTest, ASinkThatCannotTakeTheCallGives500AndLeavesNothingPending) {
  // The sink now returns false, so the bridge has to take the call back from the pending ones and
  // answer at once instead of waiting for the time-out.
  sink_.accept = false;
  RawHttpClient client(port_);
  RawResponse r = client.request(postTool(R"({"name":"x"})"));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.statusLine, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(r.body, errorJson("webview unreachable"));
  EXPECT_EQ(state_->pendingCount(), 0u);
  EXPECT_EQ(state_->requestCounter(), 1u);  // the id was taken all the same

  auto noSink = std::make_unique<mcp_bridge::McpState>();
  // A null sink does not stop the bridge from starting; it fails each tool call in the same way as
  // a refusing one.
  ASSERT_TRUE(noSink->start(0, "secret", nullptr).ok());
  RawHttpClient other(*noSink->servingPort());
  EXPECT_EQ(other.request(postTool(R"({"name":"x"})")).status, 500);
}

TEST_F(BridgeTest, NoAnswerInTimeGives504AndALateAnswerIsDropped) {
  mcp_bridge::McpOptions options;
  options.replyTimeoutMs = 300;
  // Replaces the bridge that SetUp started, so port_ is a new one and the client must be created
  // after this line.
  startBridge(options);
  RawHttpClient client(port_);
  client.send(postTool(R"({"name":"slow"})"));
  auto first = sink_.next();
  ASSERT_TRUE(first);
  RawResponse r = client.read();
  EXPECT_EQ(r.status, 504);
  EXPECT_EQ(r.statusLine, "HTTP/1.1 504 Gateway Timeout");
  EXPECT_EQ(r.body, errorJson("timeout waiting for app"));
  EXPECT_EQ(state_->pendingCount(), 0u);

  // The id stopped being pending with the time-out. Since the next call gets a fresh id, the late
  // text cannot turn up as its answer.
  state_->respond(first->requestId, "\"late\"");  // dropped silently
  client.send(postTool(R"({"name":"next"})"));
  auto second = sink_.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->requestId, first->requestId + 1);
  state_->respond(second->requestId, "\"fresh\"");
  EXPECT_EQ(client.read().body, "\"fresh\"");
}

TEST_F(BridgeTest, TheReplyWaitIsFifteenSecondsOnTheInjectedClock) {
  core::VirtualClock clock;
  mcp_bridge::McpOptions options;
  options.clock = &clock;
  startBridge(options);
  RawHttpClient client(port_);
  client.send(postTool(R"({"name":"x"})"));
  // The clock may move only after the call has reached the sink, since time that passes before the
  // request arrives would not count towards its wait.
  ASSERT_TRUE(sink_.next());
  // 14999 ms leave the wait one millisecond short, and the advance(1) below completes the 15000.
  // The 300 ms given to readable() are real time, during which the virtual clock stands still.
  clock.advance(14999);
  EXPECT_FALSE(client.readable(300));
  EXPECT_EQ(state_->pendingCount(), 1u);
  clock.advance(1);
  EXPECT_EQ(client.read().status, 504);
}

TEST_F(BridgeTest, OneRequestAtATimeOthersWaitInArrivalOrder) {
  state_->setCatalog("[]");
  RawHttpClient caller(port_);
  caller.send(postTool(R"({"name":"x"})"));
  auto call = sink_.next();
  ASSERT_TRUE(call);

  RawHttpClient second(port_);
  second.send(getTools());
  // The two requests use separate sockets, so the pause lets the second one arrive clearly before
  // the third.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  RawHttpClient third(port_);
  third.send(postTool(R"({"name":"y"})"));
  // Even a catalogue request, which needs no answer from the sink, waits while a tool call is
  // open.
  EXPECT_FALSE(second.readable(300));  // queued behind the waiting call
  EXPECT_FALSE(sink_.next(100).has_value());

  state_->respond(call->requestId, "1");
  EXPECT_EQ(caller.read().body, "1");
  EXPECT_EQ(second.read().status, 200);
  // The call named y reaches the sink only now, after the first call was answered and the
  // catalogue request served.
  auto next = sink_.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->name, "y");
  state_->respond(next->requestId, "2");
  EXPECT_EQ(third.read().body, "2");
}

TEST_F(BridgeTest, DestroyingTheStateEndsWaitingCallsPromptly) {
  RawHttpClient client(port_);
  client.send(postTool(R"({"name":"x"})"));
  ASSERT_TRUE(sink_.next());
  auto destroyed = std::async(std::launch::async, [&] { state_.reset(); });
  // Five seconds are well below the default reply wait of fifteen, so a destructor that merely sat
  // out that wait would fail here.
  EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The caller is not just cut off: it gets the same status as after a time-out.
  EXPECT_EQ(client.read().status, 504);
}

}  // namespace
}  // namespace velmora::testing
