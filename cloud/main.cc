// velmora-cloud: the hosted backend. See cloud/API.md for the interface.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pqxx/connection>

#include "cloud/accounts.h"
#include "cloud/bucket.h"
#include "cloud/config.h"
#include "cloud/crypto.h"
#include "cloud/http_server.h"
#include "cloud/log.h"
#include "cloud/migrations.h"
#include "cloud/pg_pool.h"
#include "cloud/realtime_hub.h"
#include "cloud/router.h"
#include "cloud/rows.h"

using namespace velmora::cloud;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // An unset variable becomes an empty string, because std::string must not be built from a null
  // pointer.
  ConfigOutcome parsed = ParseConfig(args, [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  });
  if (parsed.help) {
    std::cout << parsed.message;
    return 0;
  }
  // Exit code 2 means unusable settings; the startup failures further down return 1.
  if (!parsed.config) {
    std::cerr << parsed.message << "\n";
    return 2;
  }
  const Config& config = *parsed.config;
  if (!InitCrypto()) {
    Log("cannot initialise the cryptography library");
    return 1;
  }
  // Migrations run on a connection of their own, closed at the end of this block, before the pool
  // and the listener exist.
  try {
    pqxx::connection conn(config.database_url);
    for (const std::string& name : ApplyMigrations(conn)) Log("applied migration " + name);
  } catch (const std::exception& e) {
    Log(std::string("cannot prepare the database: ") + e.what());
    return 1;
  }

  PgPool pool(config.database_url, config.database_connections);
  RealtimeHub hub(config.database_url);
  // Waits up to 10 seconds. On failure the return destroys hub, whose destructor stops and joins
  // the listener thread.
  if (!hub.Start(10000)) {
    Log("cannot listen for changes on the database");
    return 1;
  }
  // Locals are destroyed in reverse order, so keep each object declared after the ones passed to
  // its constructor.
  Accounts accounts(pool, config);
  Rows rows(pool);
  Bucket bucket(pool);
  Router router(config, accounts, rows, bucket);
  HttpServer server(config, router, hub);
  try {
    server.Bind();
  } catch (const std::exception& e) {
    Log(e.what());
    return 1;
  }
  // Printed only once Bind has succeeded; endl flushes, so a process reading the output sees it at
  // once.
  std::cout << "listening on " << config.listen_host << ":" << server.port()
            << (config.tls_cert.empty() ? "" : " (TLS)") << std::endl;
  server.Run();
  Log("stopped");
  return 0;
}
