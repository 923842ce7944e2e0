// Malformed requests get a clear 4xx, change nothing, and the server keeps
// serving; start-up mistakes get a message and exit code 2.
#include <gtest/gtest.h>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

using nlohmann::json;
using std::chrono::seconds;

// Signs up an account for each test and stores one row in its name, so a test can show that
// refused requests left that row as it was.
class BadInputTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // here before api_ is used; without a server the sign-up below would fail too.
    if (IsSkipped() || HasFatalFailure()) return;
    user_ = api_.SignUp(UniqueEmail("bad"));
    // Tests of one process share a database, so the key is the user's own.
    ASSERT_EQ(api_.Post("/rest/v1/projects/upsert",
                        nlohmann::json::array({{{"id", "keep-" + user_.id}, {"name", "kept"}, {"updated_at", 1}}}).dump(),
                        user_.access_token)
                  .status,
              200);
  }
  // Owner of the seeded row; its token goes with the requests that should fail on content, not on
  // a missing sign-in.
  Account user_;
};

TEST_F(BadInputTest, BadBodiesAndPathsAreClientErrors) {
  // One request and the status it must get; target may carry a query string, and body is sent byte
  // for byte, even when it is not valid JSON or UTF-8.
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    int status;
  } cases[] = {
      {"POST", "/rest/v1/projects/upsert", "[{\"id\":\"keep\",", 400},
      {"POST", "/rest/v1/projects/upsert", "{\"id\":\"keep\"}", 400},
      {"POST", "/rest/v1/projects/upsert", "[1, 2]", 400},
      {"POST", "/rest/v1/projects/upsert", R"([{"name":"no key","updated_at":1}])", 400},
      {"POST", "/rest/v1/projects/upsert", R"([{"id":7,"updated_at":1}])", 400},
      {"POST", "/rest/v1/projects/upsert", R"([{"id":"keep","updated_at":"late"}])", 400},
      {"POST", "/rest/v1/projects/upsert", R"([{"id":"keep","updated_at":1.5}])", 400},
      {"POST", "/rest/v1/projects/upsert", R"([{"id":"keep","updated_at":2,"deleted_at":"yes"}])", 400},
      {"POST", "/rest/v1/folders/upsert", R"([{"id":"f","updated_at":2,"is_open":"maybe"}])", 400},
      {"POST", "/rest/v1/projects/upsert", "[{\"id\":\"keep\",\"name\":\"\xff\xfe\",\"updated_at\":2}]", 400},
      {"POST", "/rest/v1/projects/upsert", R"([{"id":"keep","name":"a\u0000b","updated_at":2}])", 400},
      {"POST", "/rest/v1/projects/mark", R"({"ids":"keep","updated_at":2})", 400},
      {"POST", "/rest/v1/projects/mark", R"({"ids":["keep"]})", 400},
      {"POST", "/rest/v1/projects/mark", R"({"ids":[1],"updated_at":2})", 400},
      {"POST", "/rest/v1/push_subscriptions/delete", R"({"endpoint":5})", 400},
      {"POST", "/auth/v1/signup", "not json", 400},
      {"POST", "/auth/v1/signup", R"({"email":"a@b.co"})", 400},
      {"POST", "/auth/v1/token?grant_type=magic", "{}", 400},
      {"POST", "/auth/v1/token?grant_type=refresh_token", R"({"refresh_token":null})", 400},
      {"GET", "/rest/v1/secrets", "", 404},
      {"POST", "/rest/v1/users/upsert", "[]", 404},
      {"POST", "/rest/v1/projects/drop", "[]", 404},
      {"GET", "/rest/v1/projects/upsert", "", 405},
      {"GET", "/nowhere", "", 404},
      {"GET", "/rest/v1/projects?updated_after=%zz", "", 400},
  };
  for (const Case& c : cases) {
    // The token is valid in every row, so a refusal comes from the path, method, query or body in
    // the table.
    HttpResponse r = api_.Send(c.method, c.target, c.body, user_.access_token);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " " << c.body << " → " << r.body;
    // Json() does not throw on a bad body but yields a value that is not an object, so the check
    // below stops at is_object() before it indexes.
    json j = r.Json();
    EXPECT_TRUE(j.is_object() && j["error"].is_string() && j["message"].is_string()) << r.body;
  }
  // Most rows use the id "keep", which differs from the seeded "keep-" plus user id, so a project
  // accepted by mistake would show up as a second row here.
  json rows = api_.Get("/rest/v1/projects", user_.access_token).Json();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "kept");
  EXPECT_EQ(rows[0]["updated_at"], 1);
}

TEST_F(BadInputTest, HugeBodiesAndBrokenHttpLeaveTheServerRunning) {
  // Brackets around 33 MiB of spaces are a valid empty array, 34,603,010 bytes long, so size is
  // the one reason to refuse it.
  HttpResponse huge = api_.Post("/rest/v1/projects/upsert", "[" + std::string(33 * 1024 * 1024, ' ') + "]",
                                user_.access_token);
  EXPECT_EQ(huge.status, 413);
  EXPECT_EQ(huge.ErrorCode(), "payload_too_large");

  // Announces almost a terabyte but sends two bytes; the 413 must come from the declared length,
  // since the rest of the body never arrives.
  std::string lies = "POST /rest/v1/projects/upsert HTTP/1.1\r\nHost: x\r\napikey: " + std::string(kTestKey) +
                     "\r\nContent-Length: 999999999999\r\n\r\n[]";
  EXPECT_NE(SendRaw(api_.port(), lies, seconds(5)).find(" 413 "), std::string::npos);
  // The spaces around the code make the search match the status line rather than digits elsewhere
  // in the reply.
  EXPECT_NE(SendRaw(api_.port(), "GARBAGE\r\n\r\n", seconds(5)).find(" 400 "), std::string::npos);
  EXPECT_NE(SendRaw(api_.port(), "GET / HTTP/1.1\r\nX: " + std::string(64 * 1024, 'a') + "\r\n\r\n", seconds(5))
                .find(" 431 "),
            std::string::npos);
  // Promises 100 body bytes, sends two and hangs up after a second of silence. The reply is
  // ignored; what counts is that the server survives, which the checks below establish.
  SendRaw(api_.port(), "POST /rest/v1/projects/upsert HTTP/1.1\r\nContent-Length: 100\r\n\r\n[{", seconds(1));

  EXPECT_TRUE(server_->Alive());
  EXPECT_EQ(api_.Get("/health").Json(), json({{"ok", true}}));
  EXPECT_EQ(api_.Get("/rest/v1/projects", user_.access_token).Json()[0]["name"], "kept");
}

TEST_F(BadInputTest, OneConnectionServesManyRequests) {
  // There is no "Connection: close" here, unlike in requests built by SendHttp, so the server may
  // keep the connection open for the next request.
  std::string get = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
  // All three requests go out in one write, before any answer is read. Reading ends when the
  // server closes or stays silent for two seconds.
  std::string answers = SendRaw(api_.port(), get + get + get, seconds(2));
  size_t count = 0;
  // Counts status lines by searching again one character past each match; three answers give three
  // matches.
  for (size_t at = answers.find("200 OK"); at != std::string::npos; at = answers.find("200 OK", at + 1)) ++count;
  EXPECT_EQ(count, 3u) << answers;
}

TEST(CloudCommandLine, HelpAndStartUpMistakes) {
  RunResult help = RunCloud({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option : {"--database-url", "--listen", "--publishable-key", "--tls-cert", "--tls-key",
                             "--require-email-confirmation", "VELMORA_CLOUD_DATABASE_URL"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;

  // Arguments that must be refused and a fragment of the message expected for them.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--publishable-key", "k"}, "database URL is required"},
      {{"--database-url", "postgresql://x/y"}, "publishable key is required"},
      {{"--database-url", "u", "--publishable-key", "k", "--listen", "nowhere"}, "HOST:PORT"},
      {{"--database-url", "u", "--publishable-key", "k", "--listen", "127.0.0.1:70000"}, "HOST:PORT"},
      {{"--database-url", "u", "--publishable-key", "k", "--tls-cert", "c.pem"}, "go together"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--listen"}, "needs a value"},
  };
  // The database URL "u" leads to no connection error here: exit code 2 and the option's own
  // message show that the options are judged first. A failed connection gives 1, as the next test
  // shows. Port 70000 is refused because ports end at 65535.
  for (const Case& c : cases) {
    RunResult r = RunCloud(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

TEST(CloudCommandLine, AnUnreachableDatabaseIsReportedNotCrashedOn) {
  // The options are well formed, so start-up gets as far as the database. Nothing is expected to
  // listen on port 1, and connect_timeout=2 bounds the wait if the attempt hangs.
  RunResult r = RunCloud({"--database-url", "postgresql://nobody@127.0.0.1:1/none?connect_timeout=2",
                          "--publishable-key", "k", "--listen", "127.0.0.1:0"});
  // Code 1 sets a failure at run time apart from code 2 for wrong options.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("cannot prepare the database"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace velmora::cloud::testing
