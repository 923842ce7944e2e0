// A second user's token reaches none of the first user's rows or pictures,
// through every endpoint that takes one.
#include <gtest/gtest.h>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

using nlohmann::json;

class IsolationTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    owner_ = api_.SignUp(UniqueEmail("owner"));
    intruder_ = api_.SignUp(UniqueEmail("intruder"));
    Seed();
  }

  // One row in every table and one picture, all the owner's.
  void Seed() {
    for (const auto& [table, row] : OwnerRows())
      ASSERT_EQ(api_.Post("/rest/v1/" + table + "/upsert", json::array({row}).dump(), owner_.access_token).status, 200)
          << table;
    ASSERT_EQ(api_.Put(Picture(), "owner's bytes", "image/png", owner_.access_token).status, 200);
  }

  // Keys are unique to this owner, since tests of one process share a database.
  std::vector<std::pair<std::string, json>> OwnerRows() const {
    const std::string& o = owner_.id;
    return {
        {"projects", {{"id", "p-" + o}, {"name", "mine"}, {"updated_at", 10}}},
        {"folders", {{"id", "f-" + o}, {"name", "mine"}, {"updated_at", 10}}},
        {"tasks", {{"id", "t-" + o}, {"text", "mine"}, {"updated_at", 10}}},
        {"images", {{"hash", "h1"}, {"data", "mine"}, {"updated_at", 10}}},
        {"kv_settings", {{"key", "k1"}, {"value", "mine"}, {"updated_at", 10}}},
        {"push_subscriptions", {{"endpoint", PushEndpoint()}, {"auth", "mine"}, {"updated_at", 10}}},
    };
  }
  std::string PushEndpoint() const { return "https://push.example/" + owner_.id; }

  std::string Picture() { return "/storage/v1/object/images/" + owner_.id + "/h1"; }

  // The owner's view of every table, to compare before and after.
  std::string OwnerSnapshot() {
    std::string all;
    for (const auto& [table, row] : OwnerRows()) all += api_.Get("/rest/v1/" + table, owner_.access_token).body;
    return all + api_.Get(Picture(), owner_.access_token).body;
  }

  Account owner_;
  Account intruder_;
};

TEST_F(IsolationTest, AnotherUsersTokenCanNeitherReadNorChangeAnything) {
  std::string before = OwnerSnapshot();
  ASSERT_NE(before.find("mine"), std::string::npos);
  const std::string& t = intruder_.access_token;

  for (const auto& [table, row] : OwnerRows()) {
    // Reading: the intruder sees only their own (empty) tables.
    HttpResponse read = api_.Get("/rest/v1/" + table, t);
    EXPECT_EQ(read.status, 200) << table;
    EXPECT_EQ(read.Json(), json::array()) << table;

    // Overwriting: rows are keyed per user, so a row with the owner's key
    // (and the owner's user_id sent along) becomes the intruder's own row
    // and leaves the owner's alone.
    json stolen = row;
    stolen["user_id"] = owner_.id;
    for (auto& [name, value] : stolen.items())
      if (value == "mine") value = "stolen";
    HttpResponse write = api_.Post("/rest/v1/" + table + "/upsert", json::array({stolen}).dump(), t);
    EXPECT_EQ(write.status, 200) << table << ": " << write.body;
    json theirs = api_.Get("/rest/v1/" + table, t).Json();
    ASSERT_EQ(theirs.size(), 1u) << table;
    EXPECT_EQ(theirs[0]["user_id"], intruder_.id) << table;

    // Marking deleted by the owner's keys changes nothing.
    std::string key = row.contains("id") ? row["id"] : row.contains("hash") ? row["hash"] : row.contains("key") ? row["key"] : row["endpoint"];
    HttpResponse mark = api_.Post("/rest/v1/" + table + "/mark",
                                  json({{"ids", {key}}, {"updated_at", 99}, {"deleted_at", 99}}).dump(), t);
    if (table == "push_subscriptions") {
      EXPECT_EQ(mark.status, 404);
    } else {
      // Only the intruder's own row of that key is marked.
      EXPECT_EQ(mark.status, 200) << table;
      EXPECT_EQ(mark.Json()["count"], 1) << table;
    }
  }
  // Only the intruder's own subscription of that endpoint goes.
  HttpResponse unsubscribe =
      api_.Post("/rest/v1/push_subscriptions/delete", json({{"endpoint", PushEndpoint()}}).dump(), t);
  EXPECT_EQ(unsubscribe.Json()["count"], 1);

  // Pictures: the owner's path is refused for every verb, and the intruder's
  // own path is a different object.
  EXPECT_EQ(api_.Get(Picture(), t).status, 403);
  EXPECT_EQ(api_.Put(Picture(), "stolen", "image/png", t).status, 403);
  EXPECT_EQ(api_.Delete(Picture(), t).status, 403);
  EXPECT_EQ(api_.Get("/storage/v1/object/images/" + intruder_.id + "/h1", t).status, 404);

  // Realtime: the owner's channel is refused.
  auto stream = api_.Stream("sync:" + owner_.id, t);
  EXPECT_EQ(stream->WaitForStatus(std::chrono::seconds(10)), 403);

  EXPECT_EQ(OwnerSnapshot(), before);
}

TEST_F(IsolationTest, WithoutAValidTokenOrKeyNothingIsServed) {
  struct Case {
    const char* method;
    std::string target;
  } cases[] = {
      {"GET", "/rest/v1/projects"},
      {"POST", "/rest/v1/projects/upsert"},
      {"POST", "/rest/v1/projects/mark"},
      {"POST", "/rest/v1/push_subscriptions/delete"},
      {"GET", Picture()},
      {"PUT", Picture()},
      {"DELETE", Picture()},
      {"GET", "/realtime/v1/stream?channel=sync:" + owner_.id},
      {"GET", "/auth/v1/user"},
      {"POST", "/auth/v1/logout"},
  };
  std::string before = OwnerSnapshot();
  for (const Case& c : cases) {
    for (const std::string token : {"", "not-a-token", "Bearer"}) {
      HttpResponse r = api_.Send(c.method, c.target, "[]", token);
      EXPECT_EQ(r.status, 401) << c.method << " " << c.target << " with '" << token << "'";
      EXPECT_EQ(r.ErrorCode(), "invalid_token");
    }
    Headers wrong_key = {{"apikey", "wrong"}, {"Authorization", "Bearer " + owner_.access_token}};
    HttpResponse r = SendHttp(api_.port(), c.method, c.target, wrong_key, "[]");
    EXPECT_EQ(r.status, 401) << c.target;
    EXPECT_EQ(r.ErrorCode(), "invalid_api_key");
    EXPECT_EQ(r.Json()["message"], "Invalid API key");
  }
  EXPECT_EQ(OwnerSnapshot(), before);
}

}  // namespace
}  // namespace velmora::cloud::testing
