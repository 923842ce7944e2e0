/*
 * Accepts connections and starts a plain or TLS session for each, while two I/O threads run the
 * sockets and a worker pool runs the requests. Bind must succeed before port or Run is called,
 * since it opens the acceptor and decides whether TLS is used. Run then blocks until Stop ends the
 * I/O loop, and the destructor waits for the workers.
 */
#include "cloud/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cloud/http_session.h"
#include "cloud/log.h"

namespace velmora::cloud {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
constexpr int kIoThreads = 2;
}

// The member order matters: `context` refers to `workers`, and the acceptor, timer and signals
// need `ioc`. Destruction runs in reverse, so the worker pool ends before the `ioc` its jobs post
// answers to.
struct HttpServer::Impl {
  Impl(const Config& c, Router& r, RealtimeHub& h)
      : config(c),
        workers(c.database_connections),
        context{r, h, workers},
        acceptor(ioc),
        accept_pause(ioc),
        signals(ioc) {}

  void Accept() {
    // The new socket gets its own strand, so handlers of one connection never overlap although two
    // threads run `ioc`.
    acceptor.async_accept(net::make_strand(ioc), [this](boost::system::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors or memory: retrying at once would spin, so wait
        // a moment for connections to end.
        Log("accept failed: " + ec.message());
        accept_pause.expires_after(std::chrono::milliseconds(100));
        accept_pause.async_wait([this](boost::system::error_code) { Accept(); });
        return;
      }
      socket.set_option(tcp::no_delay(true), ec);
      // Nothing here keeps the session; its pending handlers own it through shared pointers.
      if (tls)
        std::make_shared<HttpSession<TlsStream>>(context, std::move(socket), *tls)->Start();
      else
        std::make_shared<HttpSession<PlainStream>>(context, std::move(socket))->Start();
      Accept();
    });
  }

  const Config& config;
  net::io_context ioc;
  net::thread_pool workers;
  SessionContext context;
  tcp::acceptor acceptor;
  net::steady_timer accept_pause;
  net::signal_set signals;
  std::unique_ptr<net::ssl::context> tls;
};

HttpServer::HttpServer(const Config& config, Router& router, RealtimeHub& hub)
    : impl_(std::make_unique<Impl>(config, router, hub)) {}

// Jobs already in the pool use the router and this Impl, so they must finish before members are
// destroyed.
HttpServer::~HttpServer() {
  Stop();
  impl_->workers.join();
}

void HttpServer::Bind() {
  const Config& c = impl_->config;
  if (!c.tls_cert.empty()) {
    auto tls = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                     net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
    boost::system::error_code ec;
    tls->use_certificate_chain_file(c.tls_cert, ec);
    if (ec) throw std::runtime_error("cannot load the TLS certificate " + c.tls_cert + ": " + ec.message());
    tls->use_private_key_file(c.tls_key, net::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("cannot load the TLS key " + c.tls_key + ": " + ec.message());
    impl_->tls = std::move(tls);
  }
  std::string where = c.listen_host + ":" + std::to_string(c.listen_port);
  boost::system::error_code ec;
  tcp::resolver resolver(impl_->ioc);
  auto endpoints = resolver.resolve(c.listen_host, std::to_string(c.listen_port), tcp::resolver::passive, ec);
  if (ec || endpoints.empty()) throw std::runtime_error("cannot resolve " + where + ": " + ec.message());
  // Only the first resolved address is bound, even when a host name has several.
  tcp::endpoint endpoint = endpoints.begin()->endpoint();
  auto& a = impl_->acceptor;
  // Each step runs only if the one before succeeded, so `ec` still holds the first failure at the
  // final check.
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
}

// Asks the socket and not the config, so a configured port 0 yields the port the system picked.
uint16_t HttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpServer::Run() {
  impl_->signals.add(SIGINT);
  impl_->signals.add(SIGTERM);
  impl_->signals.async_wait([this](boost::system::error_code ec, int) {
    if (!ec) Stop();
  });
  impl_->Accept();
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is itself an I/O thread: with two wanted, one is
  // started.
  for (int i = 1; i < kIoThreads; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
  impl_->ioc.run();
  for (auto& t : threads) t.join();
}

// May be called from any thread and does not wait. Handlers in progress finish, queued ones do not
// run, and then Run returns.
void HttpServer::Stop() { impl_->ioc.stop(); }

}  // namespace velmora::cloud
