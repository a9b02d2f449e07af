#include "http/Listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <Wt/WLogger>

#include "http/Connection.h"

namespace net = boost::asio;

namespace Wt {
namespace http {

Listener::Listener(net::io_context& ioc, const net::ip::tcp::endpoint& endpoint,
                   ConnectionContext& context)
    : ioc_(ioc), acceptor_(net::make_strand(ioc)), context_(context) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(net::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(net::socket_base::max_listen_connections);
}

void Listener::start() { accept(); }

void Listener::stop() {
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ec;
    self->acceptor_.close(ec);
  });
}

net::ip::tcp::endpoint Listener::localEndpoint() const { return acceptor_.local_endpoint(); }

void Listener::accept() {
  acceptor_.async_accept(net::make_strand(ioc_),
                         boost::beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
}

void Listener::onAccept(boost::system::error_code ec, net::ip::tcp::socket socket) {
  if (ec == net::error::operation_aborted || !acceptor_.is_open())
    return;
  if (ec)
    Wt::log("error") << "http: accept: " << ec.message();
  else
    std::make_shared<Connection>(std::move(socket), context_)->start();
  accept();
}

}  // namespace http
}  // namespace Wt
