// The listening socket: accepts connections and gives each its own strand.
#ifndef WT_HTTP_LISTENER_H_
#define WT_HTTP_LISTENER_H_

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/ConnectionContext.h"

namespace Wt {
namespace http {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens; throws boost::system::system_error when the endpoint cannot be bound.
  Listener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
           ConnectionContext& context);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  void start();
  void stop();  // closes the acceptor; connections already accepted go on
  boost::asio::ip::tcp::endpoint localEndpoint() const;

 private:
  void accept();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  ConnectionContext& context_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_LISTENER_H_
