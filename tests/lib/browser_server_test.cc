/*
 * Runs a real server on top of an app core in a temporary directory and talks to it over HTTP on
 * the loopback address. The fixture starts the core, binds a port and serves from a thread of its
 * own. The tests post commands, fetch the page and its script, and listen to the event stream,
 * where a command sent on one connection causes an event on another. Teardown stops the server and
 * joins its thread before the core shuts down. The token functions are checked at the end without
 * a server.
 */
#include "src/serve/browser_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

namespace velmora::serve {
namespace {

class BrowserServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests within one process
    // reuse the path in turn, and TearDown removes it each time.
    dir_ = std::filesystem::temp_directory_path() / ("velmora-serve-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    app_ = std::make_unique<lib::AppContext>(dir_.string());
    app_->start();
    server_ = std::make_unique<BrowserServer>(*app_, "secret-token");
    // Port 0 lets the system pick a free port. Binding comes before the thread starts, so the
    // tests know the number by the time they connect.
    auto port = server_->bind(0);
    ASSERT_TRUE(port.ok()) << port.message();
    port_ = port.value();
    thread_ = std::thread([this] { server_->run(); });
  }
  void TearDown() override {
    // Stopping makes run() return, without which the join would wait forever. The core goes down
    // after that, when no request can still be using it.
    server_->stop();
    thread_.join();
    app_->shutdown();
    std::filesystem::remove_all(dir_);
  }

  // A new client for each call means that no connection or header carries over from one case to
  // the next.
  httplib::Result post(const httplib::Headers& headers, const std::string& body,
                       const std::string& path = "/api/invoke") {
    httplib::Client client("127.0.0.1", port_);
    return client.Post(path.c_str(), headers, body, "application/json");
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  std::filesystem::path dir_;
  // Declared before server_, which is built on it: members are destroyed in reverse order, so the
  // server goes first.
  std::unique_ptr<lib::AppContext> app_;
  std::unique_ptr<BrowserServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(BrowserServerTest, ChecksHostOriginAndTokenBeforeAnyCommand) {
  // A valid call, so a refusal has to come from the headers and not from the body.
  const std::string call = R"({"name":"appInfo","args":{}})";
  const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"right token", {{"Authorization", "Bearer secret-token"}}, 200},
      {"right token, own origin", {{"Authorization", "Bearer secret-token"}, {"Origin", origin}}, 200},
      {"localhost origin",
       {{"Authorization", "Bearer secret-token"}, {"Origin", "http://localhost:" + std::to_string(port_)}},
       200},
      {"no token", {}, 401},
      {"wrong token", {{"Authorization", "Bearer secret-tokem"}}, 401},
      {"token prefix", {{"Authorization", "Bearer secret"}}, 401},
      {"lower-case scheme", {{"Authorization", "bearer secret-token"}}, 401},
      {"foreign origin", {{"Authorization", "Bearer secret-token"}, {"Origin", "http://evil.example"}}, 403},
      {"origin on another port", {{"Authorization", "Bearer secret-token"}, {"Origin", "http://127.0.0.1:1"}}, 403},
      {"null origin", {{"Authorization", "Bearer secret-token"}, {"Origin", "null"}}, 403},
      {"rebinding host",
       {{"Authorization", "Bearer secret-token"}, {"Host", "evil.example:" + std::to_string(port_)}},
       403},
  };
  // The 403 rows all carry the right token, so host or origin alone refuses them; the 401 rows
  // vary the credentials. "secret-tokem" differs in its last letter and "secret" is a mere prefix,
  // so both the whole text and the length have to count.
  for (const auto& c : cases) {
    auto res = post(c.headers, call);
    // The result is empty when no response arrived at all, so it is tested before its status is
    // read.
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
  }
  // The query-string token is only for the event stream, which cannot send headers.
  auto viaQuery = post({}, call, "/api/invoke?token=secret-token");
  ASSERT_TRUE(viaQuery);
  // The right token in the URL counts for nothing here: the answer is the same 401 as with no
  // token.
  EXPECT_EQ(viaQuery->status, 401);
}

TEST_F(BrowserServerTest, MalformedCallsAreRefusedClearly) {
  const httplib::Headers auth = {{"Authorization", "Bearer secret-token"}};
  // There are two layers of refusal. A body that is not an object with a string name gets 400,
  // while a well-formed call that the command itself rejects gets 200 with ok set to false.
  const std::pair<const char*, int> cases[] = {
      {"", 400},
      {"{", 400},
      {"[]", 400},
      {R"({"args":{}})", 400},
      {R"({"name":5})", 400},
      {R"({"name":"appInfo","args":[1]})", 200},  // the command's own check answers
  };
  for (const auto& [body, status] : cases) {
    auto res = post(auth, body);
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, status) << body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, which fails the
    // object check instead of throwing.
    auto reply = Json::parse(res->body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << res->body;
    EXPECT_EQ(reply["ok"], false) << body;
    EXPECT_TRUE(reply["error"].is_string());
  }
}

// Loopback replies go out as they are: compressing them on every request
// cost minutes for a large library's snapshot and seconds for the script.
TEST_F(BrowserServerTest, RepliesAndTheScriptAreNotCompressedOnTheWay) {
  httplib::Client client("127.0.0.1", port_);
  // Otherwise the client would unpack a compressed body by itself; this keeps the reply as it was
  // sent.
  client.set_decompress(false);
  // Offering both encodings matters, since a server has no reason to compress for a client that
  // accepts none.
  const httplib::Headers accepting = {{"Accept-Encoding", "br, gzip"}, {"Authorization", "Bearer secret-token"}};
  auto reply = client.Post("/api/invoke", accepting, R"({"name":"appInfo","args":{}})", "application/json");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->has_header("Content-Encoding"));
  EXPECT_EQ(Json::parse(reply->body, nullptr, false)["ok"], true) << reply->body;

  auto index = client.Get("/");
  ASSERT_TRUE(index);
  const std::string html = index->body;
  const size_t at = html.find("/assets/index-");
  if (at == std::string::npos) GTEST_SKIP() << "no interface build embedded";
  // The rest of the file name depends on the build, so it is taken from the page, up to the
  // closing quote.
  const std::string script = html.substr(at, html.find('"', at) - at);
  // No token goes along, and 200 is still expected: the page's script is served without one.
  auto js = client.Get(script.c_str(), {{"Accept-Encoding", "br, gzip"}});
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  EXPECT_FALSE(js->has_header("Content-Encoding")) << script;
  // A prefix test, so a charset after the type is accepted.
  EXPECT_EQ(js->get_header_value("Content-Type").rfind("application/javascript", 0), 0u);
}

TEST_F(BrowserServerTest, EventsReachAnOpenStream) {
  httplib::Client client("127.0.0.1", port_);
  std::string received;
  std::thread reader([&] {
    client.Get("/api/events?token=secret-token", [&](const char* data, size_t n) {
      received.append(data, n);
      // Returning false ends the request, which would otherwise stay open. The search covers
      // everything received so far because an event may arrive split over several chunks.
      return received.find("app:pagesReady") == std::string::npos;
    });
  });
  // Give the stream time to subscribe, then make the core emit.
  for (int i = 0; i < 50 && received.find("connected") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // This is the command that makes the core emit the awaited event; the count is 1 because this is
  // the first page to report to a fresh core.
  auto res = post({{"Authorization", "Bearer secret-token"}}, R"({"name":"pageReady","args":{"transport":"test"}})");
  ASSERT_TRUE(res);
  reader.join();
  EXPECT_NE(received.find(R"(data: {"name":"app:pagesReady","payload":{"count":1}})"), std::string::npos) << received;
}

TEST(Token, RandomAndComparedExactly) {
  std::string a = makeToken(), b = makeToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(tokenMatches(a, a));
  EXPECT_FALSE(tokenMatches(a, b));
  // Equal but empty strings do not match, so an empty token cannot pass even against an empty one.
  EXPECT_FALSE(tokenMatches("", ""));
  // The first 63 of 64 characters are not enough.
  EXPECT_FALSE(tokenMatches(a.substr(0, 63), a));
}

}  // namespace
}  // namespace velmora::serve
