// The listening socket: accepts connections and hands each to the event loop that has the fewest.
// Beyond the connection bound a new connection gets a short 503 and is closed; when the process
// runs out of descriptors, accepting pauses for a moment instead of failing in a busy loop.
#ifndef WT_HTTP_CONNECTION_LISTENER_H_
#define WT_HTTP_CONNECTION_LISTENER_H_

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "http/connection/ConnectionContext.h"

namespace Wt {
namespace http {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens on the first loop; throws boost::system::system_error when the endpoint
  // cannot be bound. Each loop must be run by a single thread. Then raises the process's soft
  // limit on open files to its hard one, and keeps the connection bound within what that allows
  // (said once in the log when it has to lower it).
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
  void pauseAccepting(boost::system::error_code ec);
  void turnAway(boost::asio::ip::tcp::socket& socket);

  const Loop& leastBusyLoop() const;
  long openConnections() const;

  std::vector<Loop> loops_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer pause_;
  ConnectionContext& context_;
  long maxConnections_ = 0;  // the limits' bound, within the descriptors allowed
  std::chrono::steady_clock::time_point nextTurnAwayNote_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_LISTENER_H_
