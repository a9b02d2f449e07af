// The listening socket: accepts connections and hands each to the event loop that has the fewest.
#ifndef WT_HTTP_LISTENER_H_
#define WT_HTTP_LISTENER_H_

#include <atomic>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/ConnectionContext.h"

namespace Wt {
namespace http {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens on the first loop; throws boost::system::system_error when the endpoint
  // cannot be bound. Each loop must be run by a single thread.
  Listener(const std::vector<boost::asio::io_context*>& loops,
           const boost::asio::ip::tcp::endpoint& endpoint, ConnectionContext& context);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  void start();
  void stop();  // closes the acceptor; connections already accepted go on
  boost::asio::ip::tcp::endpoint localEndpoint() const;

 private:
  struct Loop {
    boost::asio::io_context* context;
    std::shared_ptr<std::atomic<int>> connections;
  };

  void accept();
  void onAccept(const Loop& loop, boost::system::error_code ec,
                boost::asio::ip::tcp::socket socket);

  const Loop& leastBusyLoop() const;

  std::vector<Loop> loops_;
  boost::asio::ip::tcp::acceptor acceptor_;
  ConnectionContext& context_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_LISTENER_H_
