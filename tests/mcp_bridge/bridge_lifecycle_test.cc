// Start, stop and restart of the bridge: ports, tokens, request ids.
#include <gtest/gtest.h>

#include "tests/mcp_bridge/bridge_fixture.h"

namespace velmora::testing {
namespace {

TEST_F(BridgeTest, StartWhileRunningChangesNothing) {
  const uint16_t other = freePort();
  // The port and token of this second start are ignored, yet it reports success. The checks below
  // show that neither took effect.
  Status s = state_->start(other, "other-token", sink_.sink());
  EXPECT_TRUE(s.ok());
  EXPECT_TRUE(state_->running());
  EXPECT_FALSE(portAccepts(other));
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(getTools()).status, 200);  // old port, old token
  EXPECT_EQ(client.request(getTools("Authorization: Bearer other-token")).status, 401);
}

TEST_F(BridgeTest, StopFreesThePortAndStopWhileStoppedIsHarmless) {
  state_->stop();
  EXPECT_FALSE(state_->running());
  // stop() does not wait for the server to end, so the port may stay open for a moment and is
  // polled.
  EXPECT_TRUE(eventually([&] { return !portAccepts(port_); }, 2000));
  state_->stop();
  EXPECT_FALSE(state_->running());
}

TEST_F(BridgeTest, RestartOnTheSamePortWorksOnceTheOldServerIsIdle) {
  state_->stop();
  // There is no polling here: with no call under way, a start directly after a stop must get the
  // same port at once.
  Status s = state_->start(port_, "new-token", sink_.sink());
  ASSERT_TRUE(s.ok()) << s.message();
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(getTools("Authorization: Bearer new-token")).status, 200);
  EXPECT_EQ(client.request(getTools()).status, 401);  // the old token is gone
}

TEST_F(BridgeTest, AnOccupiedPortIsReportedWithTheSystemsTextAndTheBridgeStaysStopped) {
  // A second state object is needed, since start() on the running state_ would return ok without
  // trying the port.
  mcp_bridge::McpState second;
  Status s = second.start(port_, "secret", sink_.sink());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Address already in use");
  EXPECT_FALSE(second.running());
}

TEST_F(BridgeTest, RequestIdsStartAtZeroAndContinueAcrossStopAndStart) {
  // Makes one complete tool call and returns the id it was given. EXPECT is used instead of ASSERT
  // because ASSERT returns without a value, which a lambda that returns an id does not allow.
  auto callOnce = [&](uint16_t port) {
    RawHttpClient client(port);
    client.send(postTool(R"({"name":"x"})"));
    auto call = sink_.next();
    EXPECT_TRUE(call);
    state_->respond(call->requestId, "{}");
    EXPECT_EQ(client.read().status, 200);
    return call->requestId;
  };
  EXPECT_EQ(callOnce(port_), 0u);
  EXPECT_EQ(callOnce(port_), 1u);
  state_->stop();
  ASSERT_TRUE(state_->start(0, "secret", sink_.sink()).ok());
  // Port 0 may lead to a different port after the restart, so the state is asked again instead of
  // using port_.
  EXPECT_EQ(callOnce(*state_->servingPort()), 2u);
}

TEST_F(BridgeTest, AStopLetsTheCurrentCallFinishAndItsPortStaysBusyUntilThen) {
  RawHttpClient caller(port_);
  caller.send(postTool(R"({"name":"x"})"));
  auto call = sink_.next();
  ASSERT_TRUE(call);

  // stop() returns although the call is still unanswered. The old server keeps its port until that
  // call is done, which makes the start on the same port fail.
  state_->stop();
  Status s = state_->start(port_, "secret", sink_.sink());
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Address already in use");
  EXPECT_FALSE(state_->running());
  EXPECT_EQ(state_->pendingCount(), 1u);  // the call keeps waiting

  state_->respond(call->requestId, "\"done\"");
  EXPECT_EQ(caller.read().body, "\"done\"");
  // The port is freed some time after the last answer, so the start is retried. Failed attempts
  // leave the bridge stopped, and the first success ends the polling.
  EXPECT_TRUE(eventually([&] { return state_->start(port_, "secret", sink_.sink()).ok(); }, 3000));
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(getTools()).status, 200);
}

TEST_F(BridgeTest, ANewServerWaitsUntilTheStoppingOneHasEnded) {
  RawHttpClient caller(port_);
  caller.send(postTool(R"({"name":"x"})"));
  auto call = sink_.next();
  ASSERT_TRUE(call);
  state_->stop();

  const uint16_t next = freePort();
  // On another port the start succeeds and connections are taken while the old call still waits.
  // Only the answering is held back, as the silent 300 ms show.
  ASSERT_TRUE(state_->start(next, "next-token", sink_.sink()).ok());
  RawHttpClient fresh(next);
  fresh.send(getTools("Authorization: Bearer next-token"));
  EXPECT_FALSE(fresh.readable(300));  // two servers never serve at once

  // respond() still reaches the call of the stopped server, because pending calls belong to the
  // state. That answer lets the old server end, and the request already sent on fresh is served
  // next.
  state_->respond(call->requestId, "1");
  EXPECT_EQ(caller.read().body, "1");
  EXPECT_EQ(fresh.read().status, 200);
  EXPECT_TRUE(eventually([&] { return !portAccepts(port_); }, 2000));
}

}  // namespace
}  // namespace velmora::testing
