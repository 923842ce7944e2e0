/*
 * Carries one connection through its life: read a header, check its size, read the body, run the
 * request on a worker, and write the answer. Respond then loops back to ReadHeader or closes,
 * while StartStream turns the connection into an event stream fed by OnChange and pings.
 * Connection state is touched only on the stream's strand, so workers and the hub post their
 * results there. Each pending operation holds a shared pointer, which keeps the session alive
 * until the last one ends.
 */
#include "cloud/http_session.h"

#include <limits>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include "cloud/bucket.h"
#include "cloud/request_target.h"

namespace velmora::cloud {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr size_t kMaxRequestBytes = 32 * 1024 * 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kPingInterval = std::chrono::seconds(15);
// Longer than the ping interval, so a stream that keeps pinging never expires.
constexpr auto kStreamWriteTimeout = std::chrono::seconds(45);

// A parse error, as opposed to the client going away or a timeout.
bool IsMalformed(beast::error_code ec) {
  // Matches any error of Beast's HTTP category except the two that mean the peer stopped sending.
  // The size limits belong to that category too, so callers must test for them first.
  return ec.category() == beast::error_code(http::error::bad_method).category() && ec != http::error::end_of_stream &&
         ec != http::error::partial_message;
}

bool StartsWith(beast::string_view text, std::string_view prefix) {
  return std::string_view(text.data(), text.size()).substr(0, prefix.size()) == prefix;
}

}  // namespace

template <class Stream>
void HttpSession<Stream>::Start() {
  // A TLS client has 30 seconds to finish the handshake before the connection is dropped.
  auto self = this->shared_from_this();
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(30));
    stream_.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
      if (ec) return self->Close();
      self->ReadHeader();
    });
  } else {
    // Moves the first read onto the strand, since Start is called from the accept handler.
    net::dispatch(stream_.get_executor(), [self] { self->ReadHeader(); });
  }
}

template <class Stream>
void HttpSession<Stream>::ReadHeader() {
  // A parser handles a single message, so every request gets a new one. `buffer_` is kept, as it
  // may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(16 * 1024);
  // The real limit depends on the path, so it is set once the header is in;
  // until then the parser must not judge Content-Length by a default.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  // This one deadline covers waiting for a request, its header and its body, because ReadBody does
  // not renew it.
  beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
}

template <class Stream>
void HttpSession<Stream>::OnHeader(beast::error_code ec) {
  if (ec) {
    // Must come before IsMalformed, which would turn this case into a 400.
    if (ec == http::error::header_limit) return Respond(ErrorResponse(431, "bad_request", "Request headers too large"), true);
    if (IsMalformed(ec)) return Respond(ErrorResponse(400, "bad_request", "Malformed HTTP request"), true);
    return Close();
  }
  auto& request = parser_->get();
  keep_alive_ = request.keep_alive();
  version_ = request.version();
  // Chosen from the raw target, before any percent-decoding.
  size_t limit = StartsWith(request.target(), "/storage/") ? kMaxObjectBytes : kMaxRequestBytes;
  parser_->body_limit(limit);
  // Refuses by the declared length, before any more of the body is read: for storage 20971520
  // bytes pass and 20971521 do not. A chunked body declares no length and is caught in OnBody
  // instead.
  if (auto length = parser_->content_length(); length && *length > limit) {
    return Respond(ErrorResponse(413, "payload_too_large",
                                 limit == kMaxObjectBytes ? "Objects are limited to 20 MB"
                                                          : "Request body is larger than 32 MB"),
                   true);
  }
  // Such a client holds its body back until it gets this answer. Coming after the length check, it
  // spares the client an upload that would be refused. The handler captures `interim` so the
  // message outlives the write.
  if (beast::iequals(request[http::field::expect], "100-continue")) {
    auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
    http::async_write(stream_, *interim, [self = this->shared_from_this(), interim](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      self->ReadBody();
    });
    return;
  }
  ReadBody();
}

template <class Stream>
void HttpSession<Stream>::ReadBody() {
  http::async_read(stream_, buffer_, *parser_,
                   [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
}

template <class Stream>
void HttpSession<Stream>::OnBody(beast::error_code ec) {
  // Reached when the body outgrows the limit while being read, as a chunked one can.
  if (ec == http::error::body_limit) {
    bool object = StartsWith(parser_->get().target(), "/storage/");
    return Respond(ErrorResponse(413, "payload_too_large",
                                 object ? "Objects are limited to 20 MB" : "Request body is larger than 32 MB"),
                   true);
  }
  if (ec) {
    if (IsMalformed(ec)) return Respond(ErrorResponse(400, "bad_request", "Malformed HTTP request"), true);
    return Close();
  }
  Dispatch();
}

template <class Stream>
void HttpSession<Stream>::Dispatch() {
  // Takes the message out of the parser, which must not be used again until ReadHeader makes a new
  // one.
  auto request = parser_->release();
  auto target = ParseTarget(std::string_view(request.target().data(), request.target().size()));
  // The body has been read in full by now, so the connection can serve another request if the
  // client wants that.
  if (!target) return Respond(ErrorResponse(400, "bad_request", "Malformed request path"), !keep_alive_);
  ApiRequest api;
  api.method = std::string(request.method_string());
  api.path = std::move(target->path);
  api.segments = std::move(target->segments);
  api.query = std::move(target->query);
  api.api_key = std::string(request["apikey"]);
  api.authorization = std::string(request[http::field::authorization]);
  api.content_type = std::string(request[http::field::content_type]);
  api.body = std::move(request.body());
  // No read runs while the worker has the request, so the idle timer must not
  // cut a slow query short.
  beast::get_lowest_layer(stream_).expires_never();
  // The handler may block on the database, so it runs on a worker. The answer is posted back
  // because the stream and the session's fields belong to the strand.
  net::post(context_.workers, [self = this->shared_from_this(), api = std::move(api)]() mutable {
    ApiResponse response = self->context_.router.Handle(api);
    net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
      if (!response.stream_user_id.empty()) return self->StartStream(response);
      self->Respond(std::move(response), !self->keep_alive_);
    });
  });
}

// Pass `close` as true whenever request bytes may be left unread; otherwise the next ReadHeader
// would take them for a new request.
template <class Stream>
void HttpSession<Stream>::Respond(ApiResponse response, bool close) {
  auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status), version_);
  res->set(http::field::server, "velmora-cloud");
  if (!response.content_type.empty()) res->set(http::field::content_type, response.content_type);
  res->body() = std::move(response.body);
  res->keep_alive(!close);
  // Sets Content-Length from the body, so it must follow the assignment of the body.
  res->prepare_payload();
  beast::get_lowest_layer(stream_).expires_after(kIdleTimeout);
  // Capturing `res` keeps the message alive until the write ends.
  http::async_write(stream_, *res, [self = this->shared_from_this(), res, close](beast::error_code ec, size_t) {
    if (ec) return self->Close();
    if (close) return self->Shutdown();
    self->ReadHeader();
  });
}

// Runs on the strand, and OnChange posts to that strand, so a change arriving during this method
// is queued behind the response header and the "subscribed" event.
template <class Stream>
void HttpSession<Stream>::StartStream(const ApiResponse& response) {
  // Kept because every ping checks this token again.
  access_token_ = response.stream_access_token;
  // Subscribed before the client hears "subscribed", so no later change is missed.
  context_.hub.Subscribe(response.stream_user_id,
                         std::weak_ptr<Subscriber>(std::static_pointer_cast<Subscriber>(this->shared_from_this())));
  nlohmann::json subscribed;
  subscribed["channel"] = "sync:" + response.stream_user_id;
  // The body runs until either side closes, so it has no length.
  Enqueue(
      "HTTP/1.1 200 OK\r\nServer: velmora-cloud\r\nContent-Type: text/event-stream\r\n"
      "Cache-Control: no-cache\r\nX-Accel-Buffering: no\r\nConnection: close\r\n\r\n"
      "event: subscribed\ndata: " +
      subscribed.dump() + "\n\n");
  SchedulePing();
  WatchForClose();
}

// May be called from outside the strand, so it only formats the event and posts it. Queueing here
// directly would race with WriteNext, as `outbox_` has no lock.
template <class Stream>
void HttpSession<Stream>::OnChange(const std::string& table, const std::string& type) {
  nlohmann::json data;
  data["table"] = table;
  data["type"] = type;
  std::string text = "event: change\ndata: " + data.dump() + "\n\n";
  net::post(stream_.get_executor(),
            [self = this->shared_from_this(), text = std::move(text)]() mutable { self->Enqueue(std::move(text)); });
}

// Call only on the strand. A write starts only when none is running, since a stream allows one at
// a time; otherwise the running write's handler picks the text up.
template <class Stream>
void HttpSession<Stream>::Enqueue(std::string text) {
  if (closed_) return;
  outbox_.push_back(std::move(text));
  if (!writing_) WriteNext();
}

template <class Stream>
void HttpSession<Stream>::WriteNext() {
  writing_ = true;
  beast::get_lowest_layer(stream_).expires_after(kStreamWriteTimeout);
  // The buffer only points at the text, so the entry stays at the front of `outbox_` until the
  // write has finished.
  net::async_write(stream_, net::buffer(outbox_.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
    self->writing_ = false;
    if (ec) return self->Close();
    self->outbox_.pop_front();
    if (!self->outbox_.empty() && !self->closed_) self->WriteNext();
  });
}

template <class Stream>
void HttpSession<Stream>::SchedulePing() {
  // The next ping is scheduled only after the check below returns, so checks never pile up. A
  // token that has ended is noticed at the next ping, roughly 15 seconds later at most plus the
  // time of the check.
  ping_timer_.expires_after(kPingInterval);
  ping_timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
    if (ec || self->closed_) return;
    // A signed-out or expired session stops hearing about changes.
    net::post(self->context_.workers, [self] {
      bool live = self->context_.router.StreamStillAuthorized(self->access_token_);
      net::post(self->stream_.get_executor(), [self, live] {
        if (!live) return self->Close();
        self->Enqueue(": ping\n\n");
        self->SchedulePing();
      });
    });
  });
}

template <class Stream>
void HttpSession<Stream>::WatchForClose() {
  // The client sends nothing on a stream; a finished read means it went away.
  stream_.async_read_some(net::buffer(discard_), [self = this->shared_from_this()](beast::error_code ec, size_t) {
    if (ec || self->closed_) return self->Close();
    self->WatchForClose();
  });
}

// Safe to repeat: a read, a write and the timer may each end in here, and only the first call
// acts. Cancelling the timer releases the reference its handler holds, and `closed_` makes a later
// Enqueue do nothing.
template <class Stream>
void HttpSession<Stream>::Close() {
  if (closed_) return;
  closed_ = true;
  ping_timer_.cancel();
  beast::error_code ignored;
  beast::get_lowest_layer(stream_).socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(stream_).close();
}

template <class Stream>
void HttpSession<Stream>::Shutdown() {
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    // Bounds the wait for the client's part of the TLS closing exchange.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
    stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Close(); });
  } else {
    // Closing with unread request bytes makes the kernel reset the
    // connection, which can destroy the answer (a 413 for a body we refused
    // to read) before the client reads it. So: stop sending, read and drop
    // what still comes for a short while, then close.
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(5));
    Drain();
  }
}

// Ends when the client closes or the five seconds set in Shutdown run out; the deadline is not
// renewed, so a client that keeps sending cannot prolong it.
template <class Stream>
void HttpSession<Stream>::Drain() {
  stream_.async_read_some(net::buffer(discard_), [self = this->shared_from_this()](beast::error_code ec, size_t) {
    if (ec) return self->Close();
    self->Drain();
  });
}

// The member templates are defined in this source file, so both stream types are instantiated here
// for other files to link against.
template class HttpSession<PlainStream>;
template class HttpSession<TlsStream>;

}  // namespace velmora::cloud
