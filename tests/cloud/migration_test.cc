// A database made by an earlier release (migrations 001 and 002, rows keyed
// by id across all users) is brought up to date at start: the rows keep
// their data, and a second user can then hold the same ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <pqxx/connection>
#include <pqxx/nontransaction>
#include <pqxx/transaction>
#include <sstream>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

using nlohmann::json;

// Builds a scratch database that holds the first two migrations and one user's rows, starts a
// server on it, then checks over HTTP and SQL that the old rows survived and that a second user
// can hold the same keys. SetUp creates the database from the cluster URL and TearDown drops it
// again. The server is started by the test body, not by SetUp, because the old schema and rows
// must be committed before the server first sees the database.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string DatabaseUrl(const std::string& cluster, const std::string& name) {
  size_t scheme = cluster.find("://");
  // Starting after "://" keeps the scheme's own slashes from being taken for the start of the
  // path.
  size_t slash = cluster.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  size_t query = cluster.find('?');
  std::string rest = query == std::string::npos ? "" : cluster.substr(query);
  return cluster.substr(0, std::min(slash, query)) + "/" + name + rest;
}

class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* cluster = std::getenv("VELMORA_TEST_DATABASE_URL");
    // An unset and an empty variable count the same: a failure where CI is "true", a skip
    // elsewhere.
    if (!cluster || !*cluster) {
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
        FAIL() << "VELMORA_TEST_DATABASE_URL is not set: run under scripts/with-postgres";
      GTEST_SKIP() << "VELMORA_TEST_DATABASE_URL is not set";
    }
    cluster_ = cluster;
    name_ = "velmora_migration_" + std::to_string(getpid());
    pqxx::connection conn(cluster_);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction; the
    // DROP in TearDown needs it too.
    pqxx::nontransaction txn(conn);
    txn.exec("CREATE DATABASE " + txn.quote_name(name_));
    // Set last, so a non-empty url_ means the database exists. TearDown also runs after a skipped
    // or failed SetUp and relies on this.
    url_ = DatabaseUrl(cluster_, name_);
  }
  void TearDown() override {
    server_.reset();
    if (url_.empty()) return;
    pqxx::connection conn(cluster_);
    pqxx::nontransaction txn(conn);
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    txn.exec("DROP DATABASE IF EXISTS " + txn.quote_name(name_) + " WITH (FORCE)");
  }

  std::string cluster_, name_, url_;
  std::unique_ptr<CloudServer> server_;
};

TEST_F(MigrationTest, RowsKeyedAcrossUsersBecomeKeyedPerUserAndKeepTheirData) {
  const std::string oldUser = "11111111-1111-1111-1111-111111111111";
  {
    pqxx::connection conn(url_);
    pqxx::work txn(conn);
    // Recording both versions by hand makes the database look already migrated up to 002, so only
    // what comes later is left to apply.
    txn.exec("CREATE TABLE schema_migrations (version text PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    for (const char* name : {"001_initial.sql", "002_statement_announcements.sql"}) {
      txn.exec(ReadFile(std::string(VELMORA_SOURCE_DIR) + "/cloud/schema/" + name));
      txn.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", name);
    }
    txn.exec_params("INSERT INTO users (id, email, password_hash, created_at) VALUES ($1, 'old@example.com', 'x', 0)",
                    oldUser);
    txn.exec_params(
        "INSERT INTO projects (id, user_id, name, content, updated_at) VALUES ('proj-ws', $1, 'Old', '{\"a\":1}', 7)",
        oldUser);
    txn.exec_params("INSERT INTO folders (id, user_id, name, updated_at) VALUES ('f1', $1, 'Old folder', 7)", oldUser);
    txn.exec_params("INSERT INTO tasks (id, user_id, project_id, text, updated_at) VALUES ('ws-t1', $1, 'proj-ws', 'Old task', 7)",
                    oldUser);
    txn.exec_params(
        "INSERT INTO push_subscriptions (endpoint, user_id, auth, updated_at) VALUES ('https://push.example/e', $1, 'a', 7)",
        oldUser);
    // Without the commit the work object would roll everything back on leaving this block, and the
    // server would find an empty database.
    txn.commit();
  }

  server_ = std::make_unique<CloudServer>(url_, std::vector<std::string>{});
  ASSERT_TRUE(server_->started()) << server_->Stderr();
  Api api(server_->port());
  Account newcomer = api.SignUp(UniqueEmail("newcomer"));
  struct Case {
    std::string table;
    json row;
  } cases[] = {
      {"projects", {{"id", "proj-ws"}, {"name", "New"}, {"updated_at", 9}}},
      {"folders", {{"id", "f1"}, {"name", "New folder"}, {"updated_at", 9}}},
      {"tasks", {{"id", "ws-t1"}, {"text", "New task"}, {"updated_at", 9}}},
      {"push_subscriptions", {{"endpoint", "https://push.example/e"}, {"auth", "b"}, {"updated_at", 9}}},
  };
  // These keys are the ones the old user already holds, with different values, so a key still
  // shared across users would show up as an error here or as a changed old row below.
  for (const Case& c : cases) {
    HttpResponse r = api.Post("/rest/v1/" + c.table + "/upsert", json::array({c.row}).dump(), newcomer.access_token);
    EXPECT_EQ(r.status, 200) << c.table << ": " << r.body;
  }

  pqxx::connection conn(url_);
  pqxx::nontransaction txn(conn);
  // exec_params1 throws unless exactly one row comes back, so these lookups also check that the
  // old user still has a single row in the table.
  auto one = [&](const std::string& sql) { return txn.exec_params1(sql, oldUser)[0].as<std::string>(); };
  // The missing space after the colon matters: a jsonb column would print {"a": 1}, so this also
  // checks that the document kept its text.
  EXPECT_EQ(one("SELECT name || ' ' || content::text || ' ' || updated_at FROM projects WHERE user_id = $1"),
            "Old {\"a\":1} 7");
  EXPECT_EQ(one("SELECT name FROM folders WHERE user_id = $1"), "Old folder");
  EXPECT_EQ(one("SELECT text || ' ' || project_id FROM tasks WHERE user_id = $1"), "Old task proj-ws");
  EXPECT_EQ(one("SELECT auth FROM push_subscriptions WHERE user_id = $1"), "a");
  for (const char* table : {"projects", "folders", "tasks", "push_subscriptions"}) {
    // One old row plus the newcomer's row with the same key.
    EXPECT_EQ(txn.exec1(std::string("SELECT count(*) FROM ") + table)[0].as<int>(), 2) << table;
  }
  // Two versions recorded above plus one added at start.
  EXPECT_EQ(txn.exec1("SELECT count(*) FROM schema_migrations")[0].as<int>(), 3);
}

}  // namespace
}  // namespace velmora::cloud::testing
