// Realtime streams: "subscribed" first, then one announcement per change on
// the user's synced rows, also when another instance made the change.
#include <gtest/gtest.h>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

using nlohmann::json;
using std::chrono::seconds;

// Subscribes a newly signed-up user to their own channel, changes rows through the REST endpoints
// and checks which events the stream delivers. The order is always the same: Subscribe waits for
// the "subscribed" event, then the test writes, then it waits for a "change". A write made before
// that first event could go unannounced. The stream collects events on its own thread, so the
// tests wait with a time limit instead of reading at once.
class RealtimeTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    user_ = api_.SignUp(UniqueEmail("live"));
  }
  // Takes the Api as a parameter so that a test can listen on one instance and write through
  // another. The stream is returned even when a check here failed.
  std::unique_ptr<EventStream> Subscribe(const Api& api) {
    auto stream = api.Stream("sync:" + user_.id, user_.access_token);
    EXPECT_EQ(stream->WaitForStatus(seconds(10)), 200);
    auto subscribed = stream->WaitFor("subscribed", seconds(10));
    EXPECT_TRUE(subscribed.has_value()) << stream->RawBody();
    // The guard is needed because EXPECT_TRUE does not stop the function, and an empty optional
    // must not be dereferenced.
    if (subscribed) EXPECT_EQ(json::parse(subscribed->data), json({{"channel", "sync:" + user_.id}}));
    return stream;
  }
  Account user_;
};

TEST_F(RealtimeTest, AnnouncesInsertsUpdatesOfEverySyncedTable) {
  auto stream = Subscribe(api_);
  struct Case {
    std::string table;
    json row;
  } cases[] = {
      {"projects", {{"id", "p"}, {"updated_at", 1}}},
      {"folders", {{"id", "f"}, {"updated_at", 1}}},
      {"tasks", {{"id", "t"}, {"updated_at", 1}}},
      {"images", {{"hash", "h"}, {"updated_at", 1}}},
      {"kv_settings", {{"key", "k"}, {"updated_at", 1}}},
  };
  for (const Case& c : cases) {
    // The same row is sent twice: the first write creates it, the second meets its key and is
    // announced as an UPDATE although no value differs.
    for (const char* type : {"INSERT", "UPDATE"}) {
      ASSERT_EQ(api_.Post("/rest/v1/" + c.table + "/upsert", json::array({c.row}).dump(), user_.access_token).status,
                200);
      // Waiting after each write ties the event to that write, so nothing is assumed about the
      // order of events from different requests.
      auto change = stream->WaitFor("change", seconds(10));
      ASSERT_TRUE(change.has_value()) << c.table << " " << type;
      // The whole object is compared, so an announcement carries the table and the type and
      // nothing else, neither key nor row.
      EXPECT_EQ(json::parse(change->data), json({{"table", c.table}, {"type", type}}));
    }
  }
  ASSERT_EQ(api_.Post("/rest/v1/tasks/mark", json({{"ids", {"t"}}, {"updated_at", 2}, {"deleted_at", 2}}).dump(),
                      user_.access_token)
                .status,
            200);
  auto mark = stream->WaitFor("change", seconds(10));
  ASSERT_TRUE(mark.has_value());
  // Marking as deleted sets columns on a row that stays in place, so it is announced as an UPDATE.
  EXPECT_EQ(json::parse(mark->data), json({{"table", "tasks"}, {"type", "UPDATE"}}));
}

TEST_F(RealtimeTest, AChangeThroughOneInstanceReachesAStreamOnAnother) {
  auto second = StartServer();
  ASSERT_TRUE(second->started()) << second->Stderr();
  Api other(second->port());
  auto stream = Subscribe(api_);
  // The token was issued through the first instance and is used on the second, so this also needs
  // sessions to be valid on both.
  ASSERT_EQ(other.Post("/rest/v1/projects/upsert", json::array({{{"id", "x"}, {"updated_at", 5}}}).dump(),
                       user_.access_token)
                .status,
            200);
  auto change = stream->WaitFor("change", seconds(10));
  ASSERT_TRUE(change.has_value()) << stream->RawBody();
  EXPECT_EQ(json::parse(change->data)["table"], "projects");

  // And the other way round.
  auto stream2 = Subscribe(other);
  ASSERT_EQ(api_.Post("/rest/v1/folders/upsert", json::array({{{"id", "y"}, {"updated_at", 5}}}).dump(),
                      user_.access_token)
                .status,
            200);
  // The projects announcement may reach this instance only after the new
  // stream joined; what matters is that the folders one follows.
  auto change2 = stream2->WaitFor("change", seconds(10));
  ASSERT_TRUE(change2.has_value()) << stream2->RawBody();
  // One extra wait is enough, since the test made a single projects change and at most that one
  // can be left over.
  if (json::parse(change2->data)["table"] == "projects") change2 = stream2->WaitFor("change", seconds(10));
  ASSERT_TRUE(change2.has_value()) << stream2->RawBody();
  EXPECT_EQ(json::parse(change2->data)["table"], "folders");
}

TEST_F(RealtimeTest, OtherUsersChangesAndPushSubscriptionsAreNotAnnounced) {
  // Two separate rules are checked: the other user's projects row is in a synced table but not
  // this user's, while the push subscription is this user's but in a table that is not announced.
  auto stream = Subscribe(api_);
  Account other = api_.SignUp(UniqueEmail("other"));
  ASSERT_EQ(api_.Post("/rest/v1/projects/upsert", json::array({{{"id", "o"}, {"updated_at", 1}}}).dump(),
                      other.access_token)
                .status,
            200);
  ASSERT_EQ(api_.Post("/rest/v1/push_subscriptions/upsert",
                      json::array({{{"endpoint", "https://push.example/e"}, {"updated_at", 1}}}).dump(),
                      user_.access_token)
                .status,
            200);
  // A change of our own after both, as a marker: it must be the first event.
  ASSERT_EQ(api_.Post("/rest/v1/kv_settings/upsert", json::array({{{"key", "k"}, {"updated_at", 1}}}).dump(),
                      user_.access_token)
                .status,
            200);
  // WaitFor skips by event name, not by table, so an unwanted announcement that came earlier would
  // be returned here and fail the table check. This avoids waiting for a silence to time out.
  auto change = stream->WaitFor("change", seconds(10));
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(json::parse(change->data)["table"], "kv_settings");
}

TEST_F(RealtimeTest, SigningOutEndsTheStreamAtTheNextPing) {
  auto stream = Subscribe(api_);
  ASSERT_EQ(api_.Post("/auth/v1/logout", "", user_.access_token).status, 204);
  // Logging out does not cut the connection itself; the stream ends when the server next pings.
  // The limit therefore has to be longer than the gap between two pings.
  EXPECT_TRUE(stream->WaitForClose(seconds(40))) << stream->RawBody();
}

TEST_F(RealtimeTest, AStreamNeedsASyncChannel) {
  // "sync:" has the right prefix but names no user, so it must be refused like the others.
  for (const std::string channel : {"", "other", "sync:"}) {
    auto stream = api_.Stream(channel, user_.access_token);
    int status = stream->WaitForStatus(seconds(10));
    // Either refusal will do; the test fixes that no stream opens, not which of the two statuses
    // is sent.
    EXPECT_TRUE(status == 400 || status == 403) << "'" << channel << "': " << status;
  }
}

}  // namespace
}  // namespace velmora::cloud::testing
