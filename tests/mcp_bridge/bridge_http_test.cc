// The bridge's HTTP surface, driven byte for byte over real loopback sockets.
#include <gtest/gtest.h>

#include "tests/mcp_bridge/bridge_fixture.h"

namespace velmora::testing {
namespace {

// head tells the client that it is reading the answer to a HEAD request, which announces a length
// but carries no body.
struct RouteCase {
  const char* label;
  std::string request;
  int status;
  std::string body;
  bool head = false;
};

// The rows without a valid header on an unknown path and on the tool endpoint get 401, not 404 or
// a tool call, which shows that authorization is settled before the target is looked at.
TEST_F(BridgeTest, AuthorizationIsCheckedFirstThenMethodAndTargetByteForByte) {
  const std::string ok = "Authorization: Bearer secret";
  // Header names match in any case and spaces around the value are dropped, while scheme and token
  // are compared byte for byte. A wrong first Authorization header does not hide a right second
  // one. The 404 rows all carry a valid header, so their status comes from the method or the
  // target alone.
  const RouteCase cases[] = {
      {"catalogue before any was set", getTools(), 200, "[]"},
      {"header name in lower case", getTools("authorization: Bearer secret"), 200, "[]"},
      {"header name in odd case, padded value", getTools("AUTHORIZATION:   Bearer secret  "), 200, "[]"},
      {"second Authorization header is the right one",
       getTools("Authorization: Basic eDp5\r\nAuthorization: Bearer secret"), 200, "[]"},
      {"scheme in lower case", getTools("Authorization: bearer secret"), 401, errorJson("unauthorized")},
      {"token case differs", getTools("Authorization: Bearer Secret"), 401, errorJson("unauthorized")},
      {"token prefix only", getTools("Authorization: Bearer secre"), 401, errorJson("unauthorized")},
      {"token with extra byte", getTools("Authorization: Bearer secrets"), 401, errorJson("unauthorized")},
      {"no header on an unknown path", "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n", 401, errorJson("unauthorized")},
      {"no header on the tool endpoint", postTool(R"({"name":"x"})", "X-Nothing: 1"), 401,
       errorJson("unauthorized")},
      {"query string", "GET /mcp/tools?x=1 HTTP/1.1\r\n" + ok + "\r\n\r\n", 404, errorJson("not found")},
      {"trailing slash", "GET /mcp/tools/ HTTP/1.1\r\n" + ok + "\r\n\r\n", 404, errorJson("not found")},
      {"percent-encoded target", "GET /mcp/%74ools HTTP/1.1\r\n" + ok + "\r\n\r\n", 404, errorJson("not found")},
      {"GET of the tool endpoint", "GET /mcp/tool HTTP/1.1\r\n" + ok + "\r\n\r\n", 404, errorJson("not found")},
      {"POST to the catalogue", "POST /mcp/tools HTTP/1.1\r\n" + ok + "\r\nContent-Length: 0\r\n\r\n", 404,
       errorJson("not found")},
      {"method in lower case", "get /mcp/tools HTTP/1.1\r\n" + ok + "\r\n\r\n", 404, errorJson("not found")},
      {"HEAD is not GET", "HEAD /mcp/tools HTTP/1.1\r\n" + ok + "\r\n\r\n", 404, "", true},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own connection, so unread bytes of one response cannot be taken for the
    // start of the next.
    RawHttpClient client(port_);
    RawResponse r = client.request(c.request, c.head);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_TRUE(r.header("Date").has_value());
    if (c.head) {
      // The announced length is that of the error text a GET would get, here 32 bytes, although no
      // body follows.
      EXPECT_EQ(r.header("Content-Length"), std::to_string(errorJson("not found").size()));
    }
  }
}

TEST_F(BridgeTest, StatusLinesCarryTheStandardReasonPhrases) {
  // One connection serves all four requests, so it also has to stay open after the 401 and the
  // 404.
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(getTools()).statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(client.request(getTools("Authorization: nope")).statusLine, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(client.request("GET /x HTTP/1.1\r\nAuthorization: Bearer secret\r\n\r\n").statusLine,
            "HTTP/1.1 404 Not Found");
  EXPECT_EQ(client.request(postTool("hello")).statusLine, "HTTP/1.1 400 Bad Request");
}

TEST_F(BridgeTest, ServesTheCatalogueUnchangedWhetherSetBeforeOrWhileRunning) {
  // This object is never started: the catalogue belongs to the state, not to a running server.
  auto stopped = std::make_unique<mcp_bridge::McpState>();
  stopped->setCatalog(R"([{"name":"a"}])");  // works while stopped
  EXPECT_EQ(stopped->catalog(), R"([{"name":"a"}])");

  // The uneven spacing, the non-ASCII letters and the final newline would not all survive parsing
  // and writing the JSON again, so an equal body means the text was passed through as it is.
  const std::string text = "[ {\"name\" : \"list_projects\", \"description\": \"Ünïcode — ok\"} ]\n";
  state_->setCatalog(text);
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(getTools()).body, text);
}

TEST_F(BridgeTest, LargeBodiesAreChunkedForHttp11AndSentWithALengthOtherwise) {
  // 32767 bytes still go out with a length and 40000 bytes no longer do. The test fixes these two
  // sizes, not the exact point between them where the bridge switches to chunks.
  const std::string small(32767, 'a');
  const std::string large(40000, 'b');
  RawHttpClient client(port_);

  state_->setCatalog(small);
  RawResponse r = client.request(getTools());
  EXPECT_FALSE(r.chunked);
  EXPECT_EQ(r.header("Content-Length"), "32767");
  EXPECT_EQ(r.body, small);

  state_->setCatalog(large);
  r = client.request(getTools());
  EXPECT_TRUE(r.chunked);
  EXPECT_FALSE(r.header("Content-Length").has_value());
  EXPECT_EQ(r.body, large);

  // HTTP/1.0 has no chunked coding, so the same 40000 bytes must come with a Content-Length here.
  RawHttpClient old(port_);
  r = old.request("GET /mcp/tools HTTP/1.0\r\nAuthorization: Bearer secret\r\n\r\n");
  EXPECT_FALSE(r.chunked);
  EXPECT_EQ(r.header("Content-Length"), "40000");
  EXPECT_EQ(r.body, large);
  EXPECT_TRUE(old.closedByPeer(2000));  // HTTP/1.0 without keep-alive
}

TEST_F(BridgeTest, KeepAliveAndPipelinedRequestsAreAnsweredInOrder) {
  state_->setCatalog("[1]");
  RawHttpClient client(port_);
  // All three requests leave in one send. The last one has no Authorization header, so the
  // expected statuses 200, 404 and 401 are all different and a swapped order would show.
  client.send(getTools() + "GET /other HTTP/1.1\r\nAuthorization: Bearer secret\r\n\r\n" + getTools("X: y"));
  EXPECT_EQ(client.read().status, 200);
  EXPECT_EQ(client.read().status, 404);
  EXPECT_EQ(client.read().status, 401);
  EXPECT_EQ(client.request(getTools()).body, "[1]");  // still open
}

TEST_F(BridgeTest, MalformedRequestsAre400AndTheServerGoesOn) {
  // None of these requests is authorized, so a 400 instead of a 401 shows that parsing comes
  // before the authorization check. The two Content-Length headers are refused because they
  // disagree, and gzip because the bridge does not take it as a transfer coding.
  const std::string bad[] = {
      "GARBAGE\r\n\r\n",
      "GET /mcp/tools HTTP/2.0\r\n\r\n",
      "GET /mcp/tools HTTP/1.1\r\nNo colon here\r\n\r\n",
      "POST /mcp/tool HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
      "POST /mcp/tool HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
  };
  for (const std::string& request : bad) {
    SCOPED_TRACE(request);
    RawHttpClient client(port_);
    EXPECT_EQ(client.request(request).status, 400);
    // After a request that cannot be parsed there is no telling where the next one would begin, so
    // the connection has to end. That is why every row opens its own, and why the check after the
    // loop needs a new one as well.
    EXPECT_TRUE(client.closedByPeer(2000));
  }
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(getTools()).status, 200);
}

TEST_F(BridgeTest, ExpectContinueGetsTheInterimResponseBeforeTheBodyIsSent) {
  RawHttpClient client(port_);
  const std::string body = R"({"name":"list_projects"})";
  // Only the headers are sent at first. The body follows once the interim response has been read,
  // as a client using Expect would do it.
  client.send("POST /mcp/tool HTTP/1.1\r\nAuthorization: Bearer secret\r\nExpect: 100-continue\r\n"
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  // read() returns an interim 100 as a response of its own, so the final answer takes a second
  // read() below.
  RawResponse interim = client.read();
  EXPECT_EQ(interim.statusLine, "HTTP/1.1 100 Continue");
  client.send(body);
  auto call = sink_.next();
  ASSERT_TRUE(call);
  state_->respond(call->requestId, R"({"ok":true,"result":[]})");
  RawResponse r = client.read();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"ok":true,"result":[]})");
}

TEST_F(BridgeTest, ExpectContinueWithoutAuthorizationIsRefusedWithoutAskingForTheBody) {
  RawHttpClient client(port_);
  // The 1000 announced bytes are never sent. The refusal has to come from the headers alone: a
  // server waiting for the body would let read() run into its time-out.
  client.send("POST /mcp/tool HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1000\r\n\r\n");
  RawResponse r = client.read();
  EXPECT_EQ(r.status, 401);
  // The client may or may not still send the body, so the bytes that follow could not be told from
  // a new request and the connection is given up.
  EXPECT_EQ(r.header("Connection"), "close");
  EXPECT_TRUE(client.closedByPeer(3000));
}

TEST_F(BridgeTest, ChunkedRequestBodiesAreRead) {
  RawHttpClient client(port_);
  // The body {"name":"search"} is split inside a key. The first chunk has 5 bytes, {"nam, and the
  // second has c in hexadecimal, 12 bytes, e":"search"}. The text after the semicolon is a chunk
  // extension and must not end up in the size or the body. The chunk of size 0 ends the body.
  client.send("POST /mcp/tool HTTP/1.1\r\nAuthorization: Bearer secret\r\nTransfer-Encoding: chunked\r\n\r\n"
              "5\r\n{\"nam\r\n"
              "c;ext=1\r\ne\":\"search\"}\r\n"
              "0\r\n\r\n");
  auto call = sink_.next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "search");
  // The answer has to be given before the read() below, which would otherwise wait for a response
  // that nobody triggers.
  state_->respond(call->requestId, "{}");
  EXPECT_EQ(client.read().body, "{}");
}

}  // namespace
}  // namespace velmora::testing
