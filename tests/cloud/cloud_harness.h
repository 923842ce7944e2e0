// Fixtures for the cloud tests: a fresh database per test process on the
// PostgreSQL of scripts/with-postgres, real velmora-cloud processes on free
// ports, and a small client for the HTTP interface.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cloud/http_test_client.h"

namespace velmora::cloud::testing {

inline constexpr char kTestKey[] = "vk_test_publishable_key_0123456789abcdefghijk";

// The URL of an empty database made for this test process (made once and
// dropped at exit), or empty with `why` set when no server is configured.
std::string TestDatabase(std::string* why);

// One velmora-cloud process; stopped by the destructor.
class CloudServer {
 public:
  CloudServer(const std::string& database_url, const std::vector<std::string>& extra_args);
  ~CloudServer();

  bool started() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  bool Alive();
  std::string Stderr() const;  // what the process logged so far

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string stderr_path_;
};

// Runs velmora-cloud with `args` to its end; the exit code and its output.
struct RunResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};
RunResult RunCloud(const std::vector<std::string>& args);

struct Account {
  std::string id;
  std::string email;
  std::string access_token;
  std::string refresh_token;
};

// Requests against one server with the publishable key; `token` adds a bearer.
class Api {
 public:
  explicit Api(uint16_t port = 0) : port_(port) {}
  HttpResponse Get(const std::string& target, const std::string& token = "") const;
  HttpResponse Post(const std::string& target, const std::string& body, const std::string& token = "") const;
  HttpResponse Put(const std::string& target, const std::string& body, const std::string& content_type,
                   const std::string& token) const;
  HttpResponse Delete(const std::string& target, const std::string& token) const;
  HttpResponse Send(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& token, Headers extra = {}) const;
  // Signs up a new account (confirmation off) and returns its session.
  Account SignUp(const std::string& email, const std::string& password = "secret-password") const;
  std::unique_ptr<EventStream> Stream(const std::string& channel, const std::string& token) const;
  uint16_t port() const { return port_; }

 private:
  uint16_t port_;
};

// A test with its own server on the test database. Fails when CI=true and
// no database is configured; skips otherwise.
class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual std::vector<std::string> ServerArgs() const { return {}; }
  // Another instance on the same database.
  std::unique_ptr<CloudServer> StartServer(const std::vector<std::string>& extra_args = {});

  std::string database_;
  std::unique_ptr<CloudServer> server_;
  Api api_;
};

// A unique e-mail address for this test process.
std::string UniqueEmail(const std::string& label);

}  // namespace velmora::cloud::testing
