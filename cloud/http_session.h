// One client connection: reads requests, hands them to the workers, writes
// the answers, and turns into a Server-Sent Events stream for realtime.
// All members are touched only on the connection's strand, except OnChange,
// which posts onto it.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "cloud/realtime_hub.h"
#include "cloud/router.h"

namespace velmora::cloud {

struct SessionContext {
  Router& router;
  RealtimeHub& hub;
  boost::asio::thread_pool& workers;
};

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

template <class Stream>
class HttpSession : public Subscriber, public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  template <class... Args>
  HttpSession(SessionContext& context, Args&&... stream_args)
      : context_(context), stream_(std::forward<Args>(stream_args)...), ping_timer_(stream_.get_executor()) {}

  void Start();
  void OnChange(const std::string& table, const std::string& type) override;

 private:
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnBody(boost::beast::error_code ec);
  void Dispatch();
  void Respond(ApiResponse response, bool close);
  void StartStream(const ApiResponse& response);
  void Enqueue(std::string text);
  void WriteNext();
  void SchedulePing();
  void WatchForClose();
  void Close();
  void Shutdown();
  void Drain();

  SessionContext& context_;
  Stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  bool keep_alive_ = true;
  unsigned version_ = 11;
  bool closed_ = false;
  // Event stream state.
  std::string access_token_;
  std::deque<std::string> outbox_;
  bool writing_ = false;
  boost::asio::steady_timer ping_timer_;
  char discard_[16384];
};

extern template class HttpSession<PlainStream>;
extern template class HttpSession<TlsStream>;

}  // namespace velmora::cloud
