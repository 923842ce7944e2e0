// The pure parts of sync: row mapping both ways, the merge rule, push
// grouping, error classification, data URLs and the realtime stream's parser.
#include <gtest/gtest.h>

#include "app/sync/auth_errors.h"
#include "app/sync/backend_api.h"
#include "app/sync/data_url.h"
#include "app/sync/push_plan.h"
#include "app/sync/realtime_stream.h"
#include "app/sync/row_mapping.h"
#include "app/sync/sync_tables.h"

namespace velmora::sync {
namespace {

// Feeds literal inputs to the parts of sync that need no database or network and compares their
// answers. Rows are mapped to server columns for a push and back to local fields after a pull, and
// the time passed to the push mapping becomes updated_at. The time that localTimeOf takes from a
// record is the kind of value that remoteWins weighs against a remote one. Several checks loop
// over a table of cases, so a further case needs only a new line there.
TEST(ClassifyAuthError, FirstMatchingRuleWins) {
  // Matching ignores case and accepts a phrase anywhere in the message. An unmatched message, the
  // empty one included, ends as kGeneric.
  struct Case {
    const char* message;
    AccountError expected;
  } cases[] = {
      {"Invalid login credentials", AccountError::kInvalidCredentials},
      {"INVALID CREDENTIALS supplied", AccountError::kInvalidCredentials},
      {"User already registered", AccountError::kEmailInUse},
      {"This address has already been registered", AccountError::kEmailInUse},
      {"Password should be at least 6 characters", AccountError::kWeakPassword},
      {"password is too weak", AccountError::kWeakPassword},
      {"weak password? no: the word order matters not", AccountError::kWeakPassword},
      {"at least one digit", AccountError::kGeneric},  // no "password"
      {"network error: Couldn't connect to server", AccountError::kNetwork},
      {"TypeError: Failed to fetch", AccountError::kNetwork},
      // Rule 1 comes before rule 4.
      {"invalid login after network retry", AccountError::kInvalidCredentials},
      {"Email not confirmed", AccountError::kGeneric},
      {"", AccountError::kGeneric},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyAuthError(c.message), c.expected) << c.message;
}

// The round trip holds only if the names differ from one another, yet it would pass for any
// spelling; the last line therefore pins one name.
TEST(AccountErrorCodes, RoundTripThroughTheirNames) {
  for (auto e : {AccountError::kInvalidCredentials, AccountError::kEmailInUse, AccountError::kWeakPassword,
                 AccountError::kNetwork, AccountError::kNotConfigured, AccountError::kGeneric}) {
    EXPECT_EQ(parseAccountError(toString(e)), e);
  }
  EXPECT_EQ(toString(AccountError::kNotConfigured), "notConfigured");
}

// The reference is the pending entry's time if there is one, else the record's, and with neither
// the remote row wins. So 100 beats a pending 99 though the record says 500, but loses to a
// pending 100 though the record says 50.
TEST(MergeRule, RemoteWinsOnlyWhenStrictlyNewerThanTheReference) {
  struct Case {
    int64_t remote;
    std::optional<int64_t> pending;
    std::optional<int64_t> local;
    bool wins;
  } cases[] = {
      {100, std::nullopt, std::nullopt, true},  // no reference time (images, settings)
      {100, std::nullopt, 99, true},
      {100, std::nullopt, 100, false},  // equal keeps local
      {100, std::nullopt, 101, false},
      {100, 100, 50, false},            // the pending entry is the reference, not the record
      {100, 99, 500, true},             // even when the record looks newer
      {100, 101, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remoteWins(c.remote, c.pending, c.local), c.wins)
        << c.remote << " vs pending " << c.pending.value_or(-1) << " local " << c.local.value_or(-1);
  }
}

// A result of nullopt leaves remoteWins without a reference, so an image or setting with no
// pending entry gives way to a remote row. A task falls back to createdAt, while a project without
// updatedAt has no time.
TEST(LocalTime, DependsOnTheTable) {
  const Json withUpdated = {{"createdAt", 1}, {"updatedAt", 5}};
  const Json createdOnly = {{"createdAt", 1}};
  EXPECT_EQ(localTimeOf("projects", withUpdated), 5);
  EXPECT_EQ(localTimeOf("projects", createdOnly), std::nullopt);
  EXPECT_EQ(localTimeOf("tasks", createdOnly), 1);
  EXPECT_EQ(localTimeOf("folders", withUpdated), 5);
  EXPECT_EQ(localTimeOf("images", withUpdated), std::nullopt);
  EXPECT_EQ(localTimeOf("kv_settings", withUpdated), std::nullopt);
}

// An optional field that is missing locally travels as null and is missing again on the way back,
// while deletedAt is kept as an explicit null.
TEST(RowMapping, ProjectRoundTripKeepsAbsentAndNullApart) {
  const Json local = Json::parse(R"({"id":"p1","name":"Plan","folderId":null,"textColor":"#fff","fillColor":null,
    "dateKey":"2026-03-14","content":{"type":"doc","content":[]},"createdAt":1,"updatedAt":2,"deletedAt":null})");
  Json remote = remoteProjectRow(local, "u1", 77);
  EXPECT_EQ(remote["user_id"], "u1");
  EXPECT_EQ(remote["updated_at"], 77) << "the outbox entry's time, not the record's";
  EXPECT_TRUE(remote["kind"].is_null());
  EXPECT_TRUE(remote["canvas"].is_null());
  EXPECT_TRUE(remote["status_colors"].is_null());
  EXPECT_EQ(remote["date_key"], "2026-03-14");
  EXPECT_EQ(remote["text_color"], "#fff");

  Json back = localProjectFromRemote(remote);
  // This needs contains(), because indexing a mutable JSON object creates a null for a missing key
  // and would hide the difference.
  EXPECT_FALSE(back.contains("kind"));
  EXPECT_FALSE(back.contains("canvas"));
  EXPECT_FALSE(back.contains("statusColors"));
  EXPECT_EQ(back["dateKey"], "2026-03-14");
  EXPECT_EQ(back["updatedAt"], 77);
  EXPECT_TRUE(back["deletedAt"].is_null());
  EXPECT_EQ(back["content"], local["content"]);
}

// Only the null content is replaced by a default; kind and canvas have values here and are carried
// over, unlike the nulls in the round trip above.
TEST(RowMapping, PulledProjectWithoutContentGetsAnEmptyDocumentAndKeepsItsTrashMark) {
  const Json remote = {{"id", "p"}, {"name", "n"}, {"content", nullptr}, {"kind", "canvas"},
                       {"canvas", {{"nodes", Json::array()}}}, {"deleted_at", 9}, {"updated_at", 9}};
  Json local = localProjectFromRemote(remote);
  EXPECT_EQ(local["content"], Json({{"type", "doc"}, {"content", Json::array()}}));
  EXPECT_EQ(local["kind"], "canvas");
  EXPECT_TRUE(local["canvas"].is_object());
  EXPECT_EQ(local["deletedAt"], 9);
}

TEST(RowMapping, TasksAndFolders) {
  const Json task = Json::parse(R"({"id":"t","text":"Do","markId":"m","status":"done","priority":"high",
    "dueDate":5,"createdAt":1,"completedAt":3,"updatedAt":4,"projectId":"p"})");
  Json remote = remoteTaskRow(task, "u", 9);
  EXPECT_EQ(remote["project_id"], "p");
  EXPECT_TRUE(remote["due_has_time"].is_null());
  EXPECT_TRUE(remote["deleted_at"].is_null());
  Json back = localTaskFromRemote(remote);
  EXPECT_FALSE(back.contains("dueHasTime")) << "null on the server means absent locally";
  EXPECT_EQ(back["projectId"], "p");
  EXPECT_EQ(back["updatedAt"], 9);

  // Here null becomes a value rather than an absent field: a null mark_id turns into the empty
  // string.
  Json nullMark = localTaskFromRemote({{"id", "t"}, {"mark_id", nullptr}, {"text", nullptr}, {"due_has_time", true}});
  EXPECT_EQ(nullMark["markId"], "");
  EXPECT_EQ(nullMark["dueHasTime"], true);

  // A null is_open counts as open. The default applies to null alone: the push mapping below keeps
  // an explicit false.
  Json folder = localFolderFromRemote({{"id", "f"}, {"name", "F"}, {"is_open", nullptr}, {"parent_id", "g"}});
  EXPECT_EQ(folder["isOpen"], true);
  EXPECT_EQ(folder["parentId"], "g");
  Json remoteFolder = remoteFolderRow({{"id", "f"}, {"name", "F"}, {"isOpen", false}, {"createdAt", 1}}, "u", 3);
  EXPECT_EQ(remoteFolder["is_open"], false);
  EXPECT_TRUE(remoteFolder["parent_id"].is_null());
  EXPECT_TRUE(remoteFolder["deleted_at"].is_null());
}

TEST(RowMapping, ImagesAndSettings) {
  Json fromData = localImageFromRemote({{"hash", "h"}, {"data", "data:x"}, {"size", 6}, {"created_at", 2}}, "data:x");
  EXPECT_EQ(fromData["size"], 6);
  Json fromBucket = localImageFromRemote({{"hash", "h"}, {"data", nullptr}, {"size", 3}, {"created_at", 2}},
                                         "data:image/png;base64,AAAA");
  // The prefix up to and including the comma has 22 characters and the payload 4, which makes 26;
  // the row's own size of 3 is not used.
  EXPECT_EQ(fromBucket["size"], 26) << "the local size is the data URL's length";
  Json setting = remoteSettingRow("theme", "dark", "u", 5);
  EXPECT_EQ(setting["created_at"], 0);
  EXPECT_EQ(setting["value"], "dark");
  EXPECT_EQ(remoteKeyColumn("images"), "hash");
  EXPECT_EQ(remoteKeyColumn("kv_settings"), "key");
  EXPECT_EQ(remoteKeyColumn("tasks"), "id");
}

TEST(RowMapping, PushedRowsCarryExactlyTheTablesColumnsInOrder) {
  // Has a key under each of the three names and no other field, so the mappings must fill in the
  // remaining columns themselves.
  const Json anything = {{"id", "x"}, {"hash", "x"}, {"key", "x"}};
  struct Case {
    std::string_view table;
    Json row;
  } cases[] = {
      {"projects", remoteProjectRow(anything, "u", 1)},
      {"folders", remoteFolderRow(anything, "u", 1)},
      {"tasks", remoteTaskRow(anything, "u", 1)},
      {"images", remoteImageRow("x", nullptr, nullptr, nullptr, 1, "u", 1)},
      {"kv_settings", remoteSettingRow("x", 1, "u", 1)},
  };
  for (const auto& c : cases) {
    // Comparing the two lists in order catches a column that is missing, extra or out of place
    // with respect to the sync table.
    std::vector<std::string> expected, got;
    for (const SyncColumn& column : findSyncTable(c.table)->columns) expected.emplace_back(column.column);
    for (const auto& [name, value] : c.row.items()) got.push_back(name);
    EXPECT_EQ(got, expected) << c.table;
    EXPECT_EQ(c.row["user_id"], "u") << c.table;
    EXPECT_EQ(c.row["updated_at"], 1) << c.table;
  }
}

// The statuses 400, 413 and 422 refuse the row itself, so sending it again would not help, while
// kFailed leaves room for another try. The text comes from the body's message field if there is
// one, else from the status code, and a transport error keeps its own message.
TEST(WriteOutcome, OnlyAnswersThatCannotChangeSetARowAside) {
  struct Case {
    Result<HttpReply> reply;
    WriteOutcome::Kind kind;
    const char* message;
  } cases[] = {
      {HttpReply{200, "{\"count\":1}", ""}, WriteOutcome::Kind::kOk, ""},
      {HttpReply{400, R"({"error":"bad_request","message":"Invalid row: bad bigint"})", ""},
       WriteOutcome::Kind::kRefused, "Invalid row: bad bigint"},
      {HttpReply{413, R"({"error":"payload_too_large","message":"Objects are limited to 20 MB"})", ""},
       WriteOutcome::Kind::kRefused, "Objects are limited to 20 MB"},
      {HttpReply{422, "", ""}, WriteOutcome::Kind::kRefused, "the server answered with status 422"},
      // A session, a slow request or a rate limit may pass on the next run.
      {HttpReply{401, "", ""}, WriteOutcome::Kind::kFailed, "the server answered with status 401"},
      {HttpReply{408, "", ""}, WriteOutcome::Kind::kFailed, "the server answered with status 408"},
      {HttpReply{429, "", ""}, WriteOutcome::Kind::kFailed, "the server answered with status 429"},
      {HttpReply{503, R"({"message":"The database is unavailable"})", ""}, WriteOutcome::Kind::kFailed,
       "The database is unavailable"},
      {Result<HttpReply>::Error("network error: Connection refused"), WriteOutcome::Kind::kFailed,
       "network error: Connection refused"},
  };
  for (const auto& c : cases) {
    WriteOutcome o = WriteOutcome::Of(c.reply);
    EXPECT_EQ(o.kind, c.kind) << c.message;
    EXPECT_EQ(o.message, c.message);
  }
}

TEST(PushPlan, SplitsByOpThenTableInFirstOccurrenceOrder) {
  using store::OutboxEntry;
  using store::OutboxOp;
  // The upserts become tasks with t1 and t2, then projects with p2; the deletes become projects
  // with p1, then tasks with t3. A later entry joins its table's existing group, so t2 lands
  // beside t1 although projects came between.
  std::vector<OutboxEntry> entries = {
      {"tasks", "t1", OutboxOp::kUpsert, 1}, {"projects", "p1", OutboxOp::kDelete, 2},
      {"projects", "p2", OutboxOp::kUpsert, 3}, {"tasks", "t2", OutboxOp::kUpsert, 4},
      {"tasks", "t3", OutboxOp::kDelete, 5},
  };
  PushPlan plan = planPush(entries);
  ASSERT_EQ(plan.upserts.size(), 2u);
  EXPECT_EQ(plan.upserts[0].table, "tasks");
  EXPECT_EQ(plan.upserts[0].entries.size(), 2u);
  EXPECT_EQ(plan.upserts[1].table, "projects");
  ASSERT_EQ(plan.deletes.size(), 2u);
  EXPECT_EQ(plan.deletes[0].table, "projects");
  EXPECT_EQ(plan.deletes[1].table, "tasks");
  EXPECT_TRUE(planPush({}).empty());
}

TEST(DataUrl, ParsesOnlyBase64DataUrlsAndRoundTripsBytes) {
  auto parsed = parseBase64DataUrl("data:image/png;base64,iVBORw0KGgo=");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->mimeType, "image/png");
  EXPECT_EQ(parsed->payload, "iVBORw0KGgo=");
  // Rejected in turn: no base64 marker, not a data URL, and no comma before a payload.
  EXPECT_FALSE(parseBase64DataUrl("data:text/plain,hello"));
  EXPECT_FALSE(parseBase64DataUrl("https://example.com/a.png"));
  EXPECT_FALSE(parseBase64DataUrl("data:image/png;base64"));

  // Lengths 0 to 3 cover the padding cases: one byte ends in ==, two in = and three in none. The
  // last string states its length of 4 because it starts with a NUL byte, which would otherwise
  // end it at once.
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10\x80", 4)}) {
    EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes);
  }
  EXPECT_EQ(encodeBase64("Man"), "TWFu");
  // A line break inside the text is skipped, but a foreign character, or more data after the
  // padding, makes the whole input invalid.
  EXPECT_EQ(decodeBase64("TW\nFu"), "Man");
  EXPECT_FALSE(decodeBase64("TW*u"));
  EXPECT_FALSE(decodeBase64("TQ==TQ"));
}

TEST(SseParser, EventsSurviveAnySlicing) {
  // Mixes CRLF and LF line ends and includes a comment line, which starts with a colon and must
  // raise no event. The last event has two data lines, which are joined by a line feed.
  const std::string stream =
      "event: subscribed\r\ndata: {\"channel\":\"sync:u\"}\r\n\r\n: ping\n\nevent: change\ndata: {\"table\":\"tasks\"}\n\n"
      "event: change\ndata: a\ndata: b\n\n";
  // A slice of 1 parts each CRLF pair and each field name, so the parser has to carry unfinished
  // lines from one feed to the next; the full size delivers the stream in one call.
  for (size_t slice : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
    std::vector<std::pair<std::string, std::string>> seen;
    SseParser parser([&](const std::string& e, const std::string& d) { seen.emplace_back(e, d); });
    for (size_t i = 0; i < stream.size(); i += slice) parser.feed(std::string_view(stream).substr(i, slice));
    ASSERT_EQ(seen.size(), 3u) << "slice " << slice;
    EXPECT_EQ(seen[0].first, "subscribed");
    EXPECT_EQ(seen[0].second, "{\"channel\":\"sync:u\"}");
    EXPECT_EQ(seen[1].first, "change");
    EXPECT_EQ(seen[2].second, "a\nb");
  }
}

}  // namespace
}  // namespace velmora::sync
