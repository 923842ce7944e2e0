#include "src/serve/browser_server.h"

#include <httplib.h>
#include <sys/random.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "src/lib/embedded_files.h"
#include "src/serve/event_stream.h"

namespace velmora::serve {

namespace {

// The server answers on the loopback address only, where compressing gains
// nothing, yet the HTTP library compresses every reply of a type it knows
// ("application/json", "application/javascript", "text/…") with Brotli at
// its slowest setting, on every request: minutes for a large library's
// snapshot, seconds for the script bundle. These types, which it does not
// match, leave the bytes as they are.
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kScript = "application/javascript; charset=utf-8";

void jsonReply(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJson);
}

Json errorBody(const std::string& message) { return Json{{"ok", false}, {"error", message}}; }

std::string bearerToken(const httplib::Request& req) {
  std::string auth = req.get_header_value("Authorization");
  constexpr std::string_view kPrefix = "Bearer ";
  if (auth.size() > kPrefix.size() && auth.compare(0, kPrefix.size(), kPrefix) == 0) return auth.substr(kPrefix.size());
  return {};
}

}  // namespace

std::string makeToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof(bytes)) {
    ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

bool tokenMatches(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

BrowserServer::BrowserServer(lib::AppContext& app, std::string token)
    : app_(app),
      token_(std::move(token)),
      server_(std::make_unique<httplib::Server>()),
      stopping_(std::make_shared<std::atomic<bool>>(false)) {
  // Each open tab holds one connection for its event stream.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  // Idle keep-alive connections hold shutdown up to this long.
  server_->set_keep_alive_timeout(1);
  installRoutes();
}

BrowserServer::~BrowserServer() { stop(); }

Result<int> BrowserServer::bind(int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return Result<int>::Error("could not listen on 127.0.0.1");
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) {
      return Result<int>::Error("could not listen on 127.0.0.1:" + std::to_string(port) + " (is it in use?)");
    }
    port_ = port;
  }
  return port_;
}

std::string BrowserServer::pageUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_; }

void BrowserServer::run() { server_->listen_after_bind(); }

void BrowserServer::stop() {
  stopping_->store(true);
  if (server_) server_->stop();
}

bool BrowserServer::hostAllowed(const std::string& host) const {
  std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool BrowserServer::originAllowed(const std::string& origin) const {
  if (origin.empty()) return true;  // same-origin GETs and non-browser clients send none
  std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

void BrowserServer::installRoutes() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    if (!hostAllowed(req.get_header_value("Host")) || !originAllowed(req.get_header_value("Origin"))) {
      jsonReply(res, 403, errorBody("forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path.rfind("/api/", 0) == 0) {
      std::string given = bearerToken(req);
      if (given.empty() && req.path == "/api/events") given = req.get_param_value("token");
      if (!tokenMatches(given, token_)) {
        jsonReply(res, 401, errorBody("unauthorized"));
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->Post("/api/invoke", [this](const httplib::Request& req, httplib::Response& res) {
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      jsonReply(res, 400, errorBody("the body must be {\"name\": string, \"args\": object}"));
      return;
    }
    Json args = body.contains("args") ? body["args"] : Json::object();
    core::InvokeResult result = app_.dispatcher().invokeSync(body["name"].get<std::string>(), args);
    // Written straight from the result: a snapshot is large, and a copy of it
    // first would cost as much again; text that is not UTF-8 is repaired, not thrown on.
    res.status = 200;
    res.set_content(result.text(), kJson);
  });

  server_->Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
    auto stream = std::make_shared<EventStream>(app_.events(), stopping_);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream", [stream](size_t, httplib::DataSink& sink) { return stream->pump(sink); },
        [stream](bool) { stream->close(); });
  });

  server_->Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    assets::Asset asset = assets::assetOrIndex(req.path == "/" ? "/index.html" : req.path);
    res.set_header("Cache-Control", asset.path.rfind("/assets/", 0) == 0 ? "max-age=31536000, immutable" : "no-cache");
    const bool script = asset.contentType.rfind("text/javascript", 0) == 0;
    res.set_content(std::move(asset.body), script ? kScript : asset.contentType);
  });
}

}  // namespace velmora::serve
