// The row interface: select after a time, upsert with each table's conflict
// key, mark, and push subscriptions; values come back exactly as sent.
#include <gtest/gtest.h>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

using nlohmann::json;

// Writes rows through the REST endpoints as a newly signed-up user and reads them back to see what
// was stored. A new account for each test means its tables start empty, so the tests can use short
// fixed keys and exact row counts although they may share a database. Upsert returns the whole
// response because some tests expect a refusal, whereas Select expects success and hands back the
// parsed array. Requests that need another token, the raw text or an error status go through api_
// directly.
class RowsTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    user_ = api_.SignUp(UniqueEmail("rows"));
  }
  HttpResponse Upsert(const std::string& table, const json& rows) {
    return api_.Post("/rest/v1/" + table + "/upsert", rows.dump(), user_.access_token);
  }
  // `query` is appended as it stands, so it must bring its own question mark. ASSERT cannot be
  // used in a function that returns a value, hence the EXPECT.
  json Select(const std::string& table, const std::string& query = "") {
    HttpResponse r = api_.Get("/rest/v1/" + table + query, user_.access_token);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json();
  }
  Account user_;
};

TEST_F(RowsTest, ProjectRowsRoundTripExactlyAsSent) {
  // Sent in this member order, which is not sorted.
  std::string content = R"({"type":"doc","content":[{"type":"paragraph","attrs":{"z":1,"a":2}}]})";
  // Built as text because nlohmann::json sorts object members, which would lose the "z" before "a"
  // order under test. The row names its null columns too, since it is later compared as a whole.
  std::string row = R"({"id":"p1","name":"Плановый","content":)" + content +
                    R"(,"canvas":null,"kind":"canvas","folder_id":"f1","text_color":"#fff","fill_color":null,)"
                    R"("status_colors":{"done":"#0f0"},"date_key":null,"created_at":1,"updated_at":1734000000123,)"
                    R"("deleted_at":null,"user_id":"00000000-0000-0000-0000-000000000000"})";
  HttpResponse r = api_.Post("/rest/v1/projects/upsert", "[" + row + "]", user_.access_token);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["count"], 1);

  HttpResponse raw = api_.Get("/rest/v1/projects", user_.access_token);
  // Searched in the raw body, since parsing would hide a changed member order or added spaces.
  EXPECT_NE(raw.body.find(content), std::string::npos) << "documents keep their text: " << raw.body;
  json rows = raw.Json();
  ASSERT_EQ(rows.size(), 1u);
  json expected = json::parse(row);
  expected["user_id"] = user_.id;  // the session's user, whatever was sent
  // Whole-object equality fails on a missing or additional column, on a number returned as a
  // string, and on a user_id taken from the request.
  EXPECT_EQ(rows[0], expected);
}

TEST_F(RowsTest, SelectReturnsRowsAfterTheCursorInUpdateOrder) {
  json rows = json::array();
  // Sorted by time these are t1 (10), t2 and t3 (20), t0 (30), t4 (40). Insertion order differs
  // from that on purpose, so an unsorted answer would fail.
  int64_t times[] = {30, 10, 20, 20, 40};
  for (int i = 0; i < 5; ++i)
    rows.push_back({{"id", "t" + std::to_string(i)}, {"project_id", "p"}, {"text", "x"}, {"updated_at", times[i]}});
  ASSERT_EQ(Upsert("tasks", rows).status, 200);
  struct Case {
    std::string query;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {"t1", "t2", "t3", "t0", "t4"}},  // equal times ordered by key
      {"?updated_after=20", {"t0", "t4"}},
      {"?updated_after=-5", {"t1", "t2", "t3", "t0", "t4"}},
      {"?updated_after=40", {}},
  };
  // The cursor is exclusive: after 20 both rows at 20 are left out and t0 and t4 remain, and after
  // 40 nothing does. A negative cursor is valid and returns all five.
  for (const Case& c : cases) {
    std::vector<std::string> ids;
    for (const json& row : Select("tasks", c.query)) ids.push_back(row["id"]);
    EXPECT_EQ(ids, c.ids) << c.query;
  }
  // A cursor that is not a number is refused, not treated as absent.
  EXPECT_EQ(api_.Get("/rest/v1/tasks?updated_after=soon", user_.access_token).status, 400);
}

TEST_F(RowsTest, UpsertReplacesByConflictKeyAndAnOlderTimeIsStillStored) {
  ASSERT_EQ(Upsert("folders", json::array({{{"id", "f1"}, {"name", "A"}, {"is_open", true}, {"updated_at", 50}}}))
                .status,
            200);
  // Stored as sent even when older: the server does not merge, the app does.
  ASSERT_EQ(Upsert("folders", json::array({{{"id", "f1"}, {"name", "B"}, {"is_open", false}, {"updated_at", 7}}}))
                .status,
            200);
  json rows = Select("folders");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "B");
  // Going from true to false shows that a false value is written and not taken for a missing one.
  EXPECT_EQ(rows[0]["is_open"], false);
  // The stored time goes back from 50 to 7 together with the other columns.
  EXPECT_EQ(rows[0]["updated_at"], 7);

  // A key sent twice in one request: the later row wins.
  HttpResponse twice = Upsert("folders", json::array({{{"id", "f2"}, {"name", "first"}, {"updated_at", 1}},
                                                      {{"id", "f2"}, {"name", "second"}, {"updated_at", 2}}}));
  ASSERT_EQ(twice.status, 200) << twice.body;
  // The count is of rows stored, not rows sent: two came in, one remains.
  EXPECT_EQ(twice.Json()["count"], 1);
  // Both folders are later than 1, but f2 (time 2) sorts before f1 (time 7), so it is element 0.
  // Had the first f2 row won, its time of 1 would be excluded and f1 would stand here.
  EXPECT_EQ(Select("folders", "?updated_after=1")[0]["name"], "second");
}

TEST_F(RowsTest, EveryTableIsKeyedPerUserSoTwoUsersCanHoldTheSameKey) {
  // Every install seeds the same demo project ids; daily notes are named by date.
  Account other = api_.SignUp(UniqueEmail("other"));
  struct Case {
    std::string table;
    json row;  // without the value that tells the two users apart
    std::string valueColumn;
  } cases[] = {
      {"projects", {{"id", "proj-ws"}, {"updated_at", 5}}, "name"},
      {"folders", {{"id", "f1"}, {"updated_at", 5}}, "name"},
      {"tasks", {{"id", "ws-t1"}, {"updated_at", 5}}, "text"},
      {"images", {{"hash", "abc"}, {"updated_at", 5}}, "content_type"},
      {"kv_settings", {{"key", "theme"}, {"updated_at", 5}}, "value"},
      {"push_subscriptions", {{"endpoint", "https://push.example/shared"}, {"updated_at", 5}}, "auth"},
  };
  for (const Case& c : cases) {
    for (const Account* a : {&user_, &other}) {
      json row = c.row;
      // The writer's email as the value shows whose write a row came from, since the keys are
      // identical.
      row[c.valueColumn] = a->email;
      HttpResponse r = api_.Post("/rest/v1/" + c.table + "/upsert", json::array({row}).dump(), a->access_token);
      EXPECT_EQ(r.status, 200) << c.table << ": " << r.body;
    }
    // A second write of the same key updates only the writer's row.
    json again = c.row;
    again[c.valueColumn] = "changed";
    // The second write comes after both users hold the key, so a conflict rule that ignored the
    // user would now change the other row as well.
    again["updated_at"] = 6;
    ASSERT_EQ(Upsert(c.table, json::array({again})).status, 200) << c.table;
    json mine = Select(c.table);
    ASSERT_EQ(mine.size(), 1u) << c.table;
    EXPECT_EQ(mine[0][c.valueColumn], "changed") << c.table;
    json theirs = api_.Get("/rest/v1/" + c.table, other.access_token).Json();
    ASSERT_EQ(theirs.size(), 1u) << c.table;
    // The other user's row must still have the email written in the loop above, not "changed".
    EXPECT_EQ(theirs[0][c.valueColumn], other.email) << c.table;
    EXPECT_EQ(theirs[0]["user_id"], other.id) << c.table;
  }
}

TEST_F(RowsTest, PagesFollowEachOtherWithoutSkippingRowsThatShareATime) {
  // Five rows share one time, so a page boundary falls inside them.
  json rows = json::array();
  // Rows a to e share time 10, f has 20 and g has 30. With pages of 2 the requests return a b, c
  // d, e f and then g, and the short last page ends the loop.
  int64_t times[] = {10, 10, 10, 10, 10, 20, 30};
  for (int i = 0; i < 7; ++i)
    rows.push_back({{"id", std::string(1, static_cast<char>('a' + i))}, {"updated_at", times[i]}});
  ASSERT_EQ(Upsert("folders", rows).status, 200);
  // A size of 1 puts a boundary after every row, 2 and 3 split the group at time 10, 7 fits the
  // data exactly, and 100 takes it in one page.
  for (int pageSize : {1, 2, 3, 7, 100}) {
    std::vector<std::string> ids;
    std::string query = "?updated_after=0&limit=" + std::to_string(pageSize);
    // The bound stops a cursor that fails to advance from looping for ever. The longest proper run
    // is 8 requests: seven pages of 1 and an empty one.
    for (int pages = 0; pages < 20; ++pages) {
      json page = Select("folders", query);
      for (const json& row : page) ids.push_back(row["id"]);
      // A full page may not be the last, so only a shorter one ends the loop; with a size of 7
      // that takes a second, empty page. It also means page.back() below is never called on an
      // empty array.
      if (static_cast<int>(page.size()) < pageSize) break;
      // The cursor is the time and key of the last row. With the time alone, the page after a b
      // would start beyond 10 and lose c, d and e.
      query = "?updated_after=" + std::to_string(page.back()["updated_at"].get<int64_t>()) +
              "&after_key=" + page.back()["id"].get<std::string>() + "&limit=" + std::to_string(pageSize);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"})) << "pages of " << pageSize;
  }
  // A limit has to be a number above 0 and below 10001, and after_key is refused without the
  // updated_after it refines.
  for (const char* bad : {"?limit=0", "?limit=10001", "?limit=some", "?after_key=a"}) {
    EXPECT_EQ(api_.Get(std::string("/rest/v1/folders") + bad, user_.access_token).status, 400) << bad;
  }
}

TEST_F(RowsTest, MarkChangesOnlyTheListedRows) {
  ASSERT_EQ(Upsert("projects", json::array({{{"id", "a"}, {"updated_at", 1}},
                                             {{"id", "b"}, {"updated_at", 1}},
                                             {{"id", "c"}, {"updated_at", 1}}}))
                .status,
            200);
  // An id without a row is no error; it just does not count, so three ids give 2. The two times
  // differ so that swapped columns would be noticed.
  HttpResponse r = api_.Post("/rest/v1/projects/mark",
                             json({{"ids", {"a", "c", "missing"}}, {"updated_at", 99}, {"deleted_at", 98}}).dump(),
                             user_.access_token);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["count"], 2);
  json rows = Select("projects");
  std::map<std::string, json> by_id;
  // Looked up by id because marking moved the rows: b stays at 1 and now comes before a and c,
  // both at 99.
  for (const json& row : rows) by_id[row["id"]] = row;
  EXPECT_EQ(by_id["a"]["deleted_at"], 98);
  EXPECT_EQ(by_id["a"]["updated_at"], 99);
  EXPECT_TRUE(by_id["b"]["deleted_at"].is_null());
  EXPECT_EQ(by_id["c"]["deleted_at"], 98);

  // Restoring: deleted_at null (or absent).
  r = api_.Post("/rest/v1/projects/mark", json({{"ids", {"a"}}, {"updated_at", 100}}).dump(), user_.access_token);
  ASSERT_EQ(r.status, 200) << r.body;
  // Row c still has time 99 and is left out by the exclusive cursor, so a, now at 100, is the only
  // row and element 0.
  EXPECT_TRUE(Select("projects", "?updated_after=99")[0]["deleted_at"].is_null());

  // Images and settings are marked by their own keys.
  ASSERT_EQ(Upsert("images", json::array({{{"hash", "h"}, {"updated_at", 1}}})).status, 200);
  // The member is called "ids" for this table too, but it carries hashes.
  r = api_.Post("/rest/v1/images/mark", json({{"ids", {"h"}}, {"updated_at", 2}, {"deleted_at", 2}}).dump(),
                user_.access_token);
  EXPECT_EQ(r.Json()["count"], 1);
}

TEST_F(RowsTest, PushSubscriptionsAreKeyedByEndpointAndDeletedByIt) {
  json sub = {{"endpoint", "https://push.example/1"}, {"p256dh", "key"}, {"auth", "secret"},
              {"created_at", 1}, {"updated_at", 1}};
  ASSERT_EQ(Upsert("push_subscriptions", json::array({sub})).status, 200);
  sub["auth"] = "secret2";
  sub["updated_at"] = 2;
  ASSERT_EQ(Upsert("push_subscriptions", json::array({sub})).status, 200);
  json rows = Select("push_subscriptions");
  // The second upsert sent the same endpoint with a new auth value and replaced the row instead of
  // adding one.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["auth"], "secret2");
  // No user_id was sent, so this value comes from the session.
  EXPECT_EQ(rows[0]["user_id"], user_.id);

  HttpResponse r = api_.Post("/rest/v1/push_subscriptions/delete", json({{"endpoint", "https://push.example/1"}}).dump(),
                             user_.access_token);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["count"], 1);
  // Rows marked as deleted still appear in a select, so an empty answer means that the row itself
  // is gone.
  EXPECT_TRUE(Select("push_subscriptions").empty());
}

TEST_F(RowsTest, ARequestIsOneTransaction) {
  // The valid row comes first, so writing row by row without a common transaction would leave it
  // behind when the text in created_at is refused.
  json rows = json::array({{{"id", "ok"}, {"updated_at", 1}}, {{"id", "bad"}, {"updated_at", 1}, {"created_at", "x"}}});
  HttpResponse r = Upsert("projects", rows);
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_TRUE(Select("projects").empty()) << "the valid row was not written either";
}

}  // namespace
}  // namespace velmora::cloud::testing
