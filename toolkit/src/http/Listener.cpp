/*
 * Accepts connections on one acceptor, run by the first loop, and hands each socket to a
 * Connection on the loop with the lowest counter. accept() picks the loop and onAccept() re-arms
 * it, so one accept is pending at a time; stop() ends that chain.
 */
#include "http/Listener.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <Wt/WLogger>

#include "http/Connection.h"

namespace net = boost::asio;

namespace Wt {
namespace http {

Listener::Listener(const std::vector<net::io_context*>& loops,
                   const net::ip::tcp::endpoint& endpoint, ConnectionContext& context)
    : acceptor_(*loops.front()), context_(context) {
  for (boost::asio::io_context* loop : loops)
    loops_.push_back(Loop{loop, std::make_shared<std::atomic<int>>(0)});
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(net::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(net::socket_base::max_listen_connections);
}

void Listener::start() { accept(); }

void Listener::stop() {
  // Posted so the close runs on the acceptor's own loop, the thread that runs onAccept; the shared
  // pointer keeps the listener alive until it does.
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ec;
    self->acceptor_.close(ec);
  });
}

net::ip::tcp::endpoint Listener::localEndpoint() const { return acceptor_.local_endpoint(); }

void Listener::accept() {
  const Loop& loop = leastBusyLoop();
  acceptor_.async_accept(*loop.context, boost::beast::bind_front_handler(
                                            &Listener::onAccept, shared_from_this(), loop));
}

const Listener::Loop& Listener::leastBusyLoop() const {
  const Loop* best = &loops_.front();
  // The comparison is strict, so ties go to the earlier loop: counts 1, 0, 0 pick the second.
  for (const Loop& loop : loops_)
    if (*loop.connections < *best->connections)
      best = &loop;
  return *best;
}

void Listener::onAccept(const Loop& loop, boost::system::error_code ec,
                        net::ip::tcp::socket socket) {
  // Once the acceptor is closed, returning here without calling accept() ends the chain of pending
  // accepts.
  if (ec == net::error::operation_aborted || !acceptor_.is_open())
    return;
  if (ec)
    Wt::log("error") << "http: accept: " << ec.message();
  else
    std::make_shared<Connection>(std::move(socket), context_, LoopLoad(loop.connections))
        ->start();
  accept();
}

}  // namespace http
}  // namespace Wt
