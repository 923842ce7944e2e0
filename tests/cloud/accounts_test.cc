// Accounts against a real server: sign-up, sign-in, refresh, sign-out, the
// current user, the fixed error texts, the per-address sign-in limit and
// e-mail confirmation.
#include <gtest/gtest.h>

#include <regex>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

// Sign-up and password sign-in take the same body. Building it with the JSON library escapes
// whatever the address or password contains.
std::string Credentials(const std::string& email, const std::string& password) {
  return nlohmann::json({{"email", email}, {"password", password}}).dump();
}

// The limit of 5 set here is what the loop counts in the two limit tests are built on; change them
// together.
class AccountsTest : public CloudTest {
 protected:
  // A lower limit than the default keeps the limit test short.
  std::vector<std::string> ServerArgs() const override { return {"--sign-in-attempts", "5"}; }

  // Returns the raw response without checking it, because many callers expect a refusal.
  HttpResponse SignIn(const std::string& email, const std::string& password) {
    return api_.Post("/auth/v1/token?grant_type=password", Credentials(email, password));
  }
};

TEST_F(AccountsTest, SignUpGivesASessionWhoseTokenNamesTheUser) {
  std::string email = UniqueEmail("Mixed.Case");
  HttpResponse r = api_.Post("/auth/v1/signup", Credentials(email, "secret1"));
  ASSERT_EQ(r.status, 200) << r.body;
  nlohmann::json j = r.Json();
  // The address was given in mixed case, and the server must answer with it in lower case, so the
  // expected value is worked out here.
  EXPECT_EQ(j["user"]["email"], [&] {
    std::string lower = email;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    return lower;
  }());
  // This server does not ask for confirmation, so the address counts as confirmed from sign-up on.
  EXPECT_TRUE(j["user"]["email_confirmed_at"].is_number());
  const nlohmann::json& s = j["session"];
  EXPECT_EQ(s["token_type"], "bearer");
  EXPECT_EQ(s["expires_in"], 3600);
  EXPECT_EQ(s["access_token"].get<std::string>().size(), 43u);
  EXPECT_NE(s["access_token"], s["refresh_token"]);

  // Uses the token on a second request, which shows that it works and that it leads to the same
  // user id.
  HttpResponse me = api_.Get("/auth/v1/user", s["access_token"]);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.Json()["id"], j["user"]["id"]);
}

TEST_F(AccountsTest, ErrorsCarryTheMessagesTheAppClassifies) {
  std::string email = UniqueEmail("taken");
  api_.SignUp(email, "secret1");
  // The taken address is sent with a space on each side and must still be recognised. The password
  // of three accented letters is six bytes in UTF-8, so the minimum has to be counted in
  // characters. A wrong password and an unknown address must get the same status, code and text.
  struct Case {
    const char* what;
    std::string target;
    std::string body;
    int status;
    const char* error;
    const char* message;
  } cases[] = {
      {"address taken (any case)", "/auth/v1/signup", Credentials(" " + email + " ", "another1"), 422,
       "user_already_exists", "User already registered"},
      {"five characters", "/auth/v1/signup", Credentials(UniqueEmail("weak"), "12345"), 422, "weak_password",
       "Password should be at least 6 characters"},
      {"six bytes, three characters", "/auth/v1/signup", Credentials(UniqueEmail("weak"), "ééé"), 422,
       "weak_password", "Password should be at least 6 characters"},
      {"no at sign", "/auth/v1/signup", Credentials("not-an-address", "secret1"), 422, "invalid_email",
       "Unable to validate email address: invalid format"},
      {"wrong password", "/auth/v1/token?grant_type=password", Credentials(email, "secret2"), 400,
       "invalid_credentials", "Invalid login credentials"},
      {"unknown address", "/auth/v1/token?grant_type=password", Credentials(UniqueEmail("nobody"), "secret1"), 400,
       "invalid_credentials", "Invalid login credentials"},
  };
  for (const Case& c : cases) {
    // The checks do not stop at the first failure, so one run shows every case that differs.
    HttpResponse r = api_.Post(c.target, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.ErrorCode(), c.error) << c.what;
    EXPECT_EQ(r.Json().value("message", ""), c.message) << c.what;
  }
  // The original password still works: a refused sign-up changed nothing.
  EXPECT_EQ(SignIn(email, "secret1").status, 200);
}

TEST_F(AccountsTest, RefreshRotatesAndSignOutRevokes) {
  Account a = api_.SignUp(UniqueEmail("rotate"), "secret1");
  // A second session for the same user, left alone until the last check, where it must have
  // outlived the refresh and the sign-out of the first.
  HttpResponse signed_in = SignIn(a.email, "secret1");
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  EXPECT_NE(signed_in.Json()["access_token"], a.access_token) << "each sign-in is its own session";

  // Trades the refresh token for a new pair. From here on both old tokens must be refused, and the
  // new access token takes over.
  HttpResponse refreshed =
      api_.Post("/auth/v1/token?grant_type=refresh_token", nlohmann::json({{"refresh_token", a.refresh_token}}).dump());
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  std::string access = refreshed.Json()["access_token"];
  std::string refresh = refreshed.Json()["refresh_token"];
  EXPECT_EQ(refreshed.Json()["user"]["id"], a.id);
  EXPECT_EQ(api_.Get("/auth/v1/user", a.access_token).status, 401) << "the old access token is replaced";
  EXPECT_EQ(api_.Get("/auth/v1/user", access).status, 200);

  // The replay is refused but must not end the new session: the sign-out below uses its access
  // token and still has to succeed.
  HttpResponse replay =
      api_.Post("/auth/v1/token?grant_type=refresh_token", nlohmann::json({{"refresh_token", a.refresh_token}}).dump());
  EXPECT_EQ(replay.status, 400) << "a used refresh token is spent";

  EXPECT_EQ(api_.Post("/auth/v1/logout", "", access).status, 204);
  HttpResponse after = api_.Get("/auth/v1/user", access);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.ErrorCode(), "invalid_token");
  // This refresh token has not been used before, so the refusal can only come from the sign-out,
  // not from rotation.
  EXPECT_EQ(api_.Post("/auth/v1/token?grant_type=refresh_token", nlohmann::json({{"refresh_token", refresh}}).dump())
                .status,
            400)
      << "signing out revokes the refresh token too";
  EXPECT_EQ(api_.Get("/auth/v1/user", signed_in.Json()["access_token"]).status, 200) << "other sessions stay";
}

TEST_F(AccountsTest, SignInIsLimitedPerAddress) {
  std::string email = UniqueEmail("limited");
  std::string other = UniqueEmail("other");
  api_.SignUp(email, "secret1");
  api_.SignUp(other, "secret1");
  // All five wrong attempts still get the ordinary 400; they use up the limit, and the sixth
  // request is the first to be turned away.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SignIn(email, "wrong-password").status, 400);
  HttpResponse limited = SignIn(email, "secret1");
  EXPECT_EQ(limited.status, 429) << "even the right password waits out the window";
  EXPECT_EQ(limited.ErrorCode(), "over_request_rate_limit");
  EXPECT_EQ(SignIn(other, "secret1").status, 200) << "another address is not affected";
  // The count is kept in the database, so another instance refuses too.
  auto second = StartServer({"--sign-in-attempts", "5"});
  ASSERT_TRUE(second->started());
  // A count held in the memory of one server would start from zero here and let the right password
  // in.
  EXPECT_EQ(Api(second->port()).Post("/auth/v1/token?grant_type=password", Credentials(email, "secret1")).status, 429);
}

TEST_F(AccountsTest, AFailedAttemptBelowTheLimitIsForgottenAfterSuccess) {
  std::string email = UniqueEmail("forgiven");
  api_.SignUp(email, "secret1");
  for (int round = 0; round < 3; ++round) {
    // Four failures stay one below the limit, and the success must clear them. If they added up,
    // the second round's first failure would be the fifth and the next request would get 429
    // instead of 400.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SignIn(email, "wrong-password").status, 400);
    EXPECT_EQ(SignIn(email, "secret1").status, 200) << "round " << round;
  }
}

// The second option makes the server write the confirmation link to its error output, which is
// where the test picks it up in place of a mailbox.
class ConfirmationTest : public CloudTest {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--require-email-confirmation", "--log-confirmation-links"};
  }
};

TEST_F(ConfirmationTest, SignUpWaitsForTheLinkBeforeSignIn) {
  std::string email = UniqueEmail("confirm");
  HttpResponse r = api_.Post("/auth/v1/signup", Credentials(email, "secret1"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.Json()["session"].is_null()) << "a user without a session";
  EXPECT_TRUE(r.Json()["user"]["email_confirmed_at"].is_null());

  // The password is right, so the refusal must name the missing confirmation and not the
  // credentials.
  HttpResponse early = api_.Post("/auth/v1/token?grant_type=password", Credentials(email, "secret1"));
  EXPECT_EQ(early.status, 400);
  EXPECT_EQ(early.ErrorCode(), "email_not_confirmed");

  std::smatch m;
  std::string log = server_->Stderr();
  // The character class ends the match at the first character that cannot be in the token, so text
  // after the link is not picked up. The match refers into log, which therefore has to be a named
  // string that stays alive.
  ASSERT_TRUE(std::regex_search(log, m, std::regex("(/auth/v1/verify\\?token=[A-Za-z0-9_-]+)"))) << log;
  std::string link = m[1];
  // Sent without headers, so no key goes along. The refusal must not spend the link, because the
  // next request uses the same one.
  EXPECT_EQ(SendHttp(server_->port(), "GET", link, {}, "").status, 401) << "the key is still needed";
  // The key goes in the query this time, as the request still carries no headers.
  HttpResponse confirmed = SendHttp(server_->port(), "GET", link + "&apikey=" + kTestKey, {}, "");
  ASSERT_EQ(confirmed.status, 200) << confirmed.body;
  EXPECT_TRUE(confirmed.Json()["user"]["email_confirmed_at"].is_number());
  // This answer is 404 and not 401: the request is let through, but the token is no longer known.
  EXPECT_EQ(api_.Get(link).status, 404) << "a link works once";

  EXPECT_EQ(api_.Post("/auth/v1/token?grant_type=password", Credentials(email, "secret1")).status, 200);
}

TEST_F(ConfirmationTest, LinksAreNotLoggedUnlessAsked) {
  // A server of its own, started without the logging option the fixture's server has.
  auto quiet = StartServer({"--require-email-confirmation"});
  ASSERT_TRUE(quiet->started());
  Api api(quiet->port());
  // The sign-up has to succeed first; otherwise a log without a link would prove nothing.
  ASSERT_EQ(api.Post("/auth/v1/signup", Credentials(UniqueEmail("quiet"), "secret1")).status, 200);
  EXPECT_EQ(quiet->Stderr().find("verify?token="), std::string::npos) << quiet->Stderr();
}

}  // namespace
}  // namespace velmora::cloud::testing
