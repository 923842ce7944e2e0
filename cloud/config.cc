/*
 * Builds the start-up configuration in three passes: environment values first, then command-line
 * flags that overwrite them, then range and consistency checks on the result. ParseConfig drives
 * the passes and the small helpers turn text into numbers, addresses and switches. The first
 * problem found ends parsing with a message and no config, so a caller never receives a
 * half-checked one.
 */
#include "cloud/config.h"

#include <charconv>

namespace velmora::cloud {

const char kHelpText[] =
    "Usage: velmora-cloud [options]\n"
    "\n"
    "The hosted backend of Velmora: accounts, synced rows, the image bucket and\n"
    "realtime change streams, on PostgreSQL. Several instances may serve one\n"
    "database.\n"
    "\n"
    "Options (each also read from the environment variable shown):\n"
    "  --database-url URL            PostgreSQL connection URL (required)\n"
    "                                VELMORA_CLOUD_DATABASE_URL\n"
    "  --listen HOST:PORT            address to serve on (default 127.0.0.1:8787;\n"
    "                                port 0 picks a free one) VELMORA_CLOUD_LISTEN\n"
    "  --publishable-key KEY         key every request must carry in `apikey`\n"
    "                                (required) VELMORA_CLOUD_PUBLISHABLE_KEY\n"
    "  --tls-cert FILE               PEM certificate chain; serve HTTPS\n"
    "                                VELMORA_CLOUD_TLS_CERT\n"
    "  --tls-key FILE                PEM private key for --tls-cert\n"
    "                                VELMORA_CLOUD_TLS_KEY\n"
    "  --require-email-confirmation  new accounts must confirm their address\n"
    "                                VELMORA_CLOUD_REQUIRE_EMAIL_CONFIRMATION=1\n"
    "  --log-confirmation-links      print confirmation links to stderr (development\n"
    "                                only) VELMORA_CLOUD_LOG_CONFIRMATION_LINKS=1\n"
    "  --sign-in-attempts N          failed sign-ins allowed per address and window\n"
    "                                (default 10) VELMORA_CLOUD_SIGN_IN_ATTEMPTS\n"
    "  --sign-in-window SECONDS      length of that window (default 900)\n"
    "                                VELMORA_CLOUD_SIGN_IN_WINDOW\n"
    "  --database-connections N      pooled connections and request workers\n"
    "                                (default 16) VELMORA_CLOUD_DATABASE_CONNECTIONS\n"
    "  --help                        show this text\n"
    "\n"
    "On start the schema migrations are applied, then the server prints\n"
    "\"listening on HOST:PORT\" to stdout.\n";

namespace {

// Accepts only text that is a number to its last character: "12" passes, while "12x", " 12",
// "+12", an empty string and a value too large for int all fail. On failure `out` keeps its former
// value.
bool ParseInt(const std::string& text, int min, int max, int& out) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return false;
  out = value;
  return true;
}

// Splits at the last colon so that IPv6 hosts work: "[::1]:8787" gives host "::1" and port 8787.
// An empty host such as ":8787" is refused. The config is written only after both parts have
// passed.
bool ParseListen(const std::string& text, Config& config) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // The brackets only separate an IPv6 address from its port; the resolver wants the bare address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  if (!ParseInt(text.substr(colon + 1), 0, 65535, port)) return false;
  config.listen_host = host;
  config.listen_port = static_cast<uint16_t>(port);
  return true;
}

// Case-sensitive: "TRUE" counts as off, as does the empty string of an unset variable.
bool Truthy(const std::string& v) { return v == "1" || v == "true" || v == "yes" || v == "on"; }

// Leaves `config` empty, which is what tells the caller not to start.
ConfigOutcome Fail(std::string message) {
  ConfigOutcome out;
  out.message = std::move(message) + "\nRun velmora-cloud --help for the options.";
  return out;
}

}  // namespace

ConfigOutcome ParseConfig(const std::vector<std::string>& args,
                          const std::function<std::string(const char*)>& env) {
  Config config;
  // These four stay text until the flags have been read, so an invalid variable causes no error
  // when a flag overrides it.
  std::string listen = env("VELMORA_CLOUD_LISTEN");
  std::string attempts = env("VELMORA_CLOUD_SIGN_IN_ATTEMPTS");
  std::string window = env("VELMORA_CLOUD_SIGN_IN_WINDOW");
  std::string connections = env("VELMORA_CLOUD_DATABASE_CONNECTIONS");
  config.database_url = env("VELMORA_CLOUD_DATABASE_URL");
  config.publishable_key = env("VELMORA_CLOUD_PUBLISHABLE_KEY");
  config.tls_cert = env("VELMORA_CLOUD_TLS_CERT");
  config.tls_key = env("VELMORA_CLOUD_TLS_KEY");
  config.require_email_confirmation = Truthy(env("VELMORA_CLOUD_REQUIRE_EMAIL_CONFIRMATION"));
  config.log_confirmation_links = Truthy(env("VELMORA_CLOUD_LOG_CONFIRMATION_LINKS"));

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Answers at once, even when required settings are absent, but an invalid option further left
    // is reported first. `config` stays empty here too, so only `help` tells this outcome from an
    // error.
    if (arg == "--help" || arg == "-h") {
      ConfigOutcome out;
      out.help = true;
      out.message = kHelpText;
      return out;
    }
    // The two switches can only turn a setting on; no flag undoes a variable that enabled it. They
    // take no value: with "=1" appended they match nothing here and end as an unknown option.
    if (arg == "--require-email-confirmation") {
      config.require_email_confirmation = true;
      continue;
    }
    if (arg == "--log-confirmation-links") {
      config.log_confirmation_links = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool has_value = false;
    // Cuts at the first '=', so a value may contain more of them: "--publishable-key=a=b" gives
    // the name "--publishable-key" and the value "a=b".
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    static const char* const kValued[] = {"--database-url",   "--listen",           "--publishable-key",
                                          "--tls-cert",       "--tls-key",          "--sign-in-attempts",
                                          "--sign-in-window", "--database-connections"};
    bool known = false;
    for (const char* k : kValued) known = known || name == k;
    // Checked before a value is consumed, so the message names the unknown option and not the
    // argument after it.
    if (!known) return Fail("velmora-cloud: unknown option " + arg);
    if (!has_value) {
      if (i + 1 >= args.size()) return Fail("velmora-cloud: " + name + " needs a value");
      // Takes the next argument whatever it looks like, and the increment keeps the loop from
      // reading it again as an option. In "--listen --help" the address becomes "--help", which
      // ParseListen then refuses.
      value = args[++i];
    }
    if (name == "--database-url") config.database_url = value;
    else if (name == "--listen") listen = value;
    else if (name == "--publishable-key") config.publishable_key = value;
    else if (name == "--tls-cert") config.tls_cert = value;
    else if (name == "--tls-key") config.tls_key = value;
    else if (name == "--sign-in-attempts") attempts = value;
    else if (name == "--sign-in-window") window = value;
    else if (name == "--database-connections") connections = value;
  }

  if (!listen.empty() && !ParseListen(listen, config))
    return Fail("velmora-cloud: --listen must be HOST:PORT with a port from 0 to 65535, got \"" + listen + "\"");
  if (!attempts.empty() && !ParseInt(attempts, 1, 1000000, config.sign_in_attempts))
    return Fail("velmora-cloud: --sign-in-attempts must be a whole number of at least 1");
  if (!window.empty() && !ParseInt(window, 1, 86400 * 30, config.sign_in_window_seconds))
    return Fail("velmora-cloud: --sign-in-window must be a number of seconds from 1 to 2592000");
  if (!connections.empty() && !ParseInt(connections, 1, 512, config.database_connections))
    return Fail("velmora-cloud: --database-connections must be from 1 to 512");
  // Only checked now because either source may supply the value.
  if (config.database_url.empty()) return Fail("velmora-cloud: a database URL is required (--database-url)");
  if (config.publishable_key.empty()) return Fail("velmora-cloud: a publishable key is required (--publishable-key)");
  // True when exactly one of the two is set. With both empty the server speaks plain HTTP.
  if (config.tls_cert.empty() != config.tls_key.empty())
    return Fail("velmora-cloud: --tls-cert and --tls-key go together");
  ConfigOutcome out;
  out.config = std::move(config);
  return out;
}

}  // namespace velmora::cloud
