#include "http/connection/Listener.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <Wt/WLogger>

#include "http/connection/Connection.h"

namespace net = boost::asio;

namespace Wt {
namespace http {

namespace {

// Each connection may hold its socket and a file being sent; the reserve covers the listener,
// the loops' own descriptors, the logs and the configuration.
const rlim_t kDescriptorsPerConnection = 2;
const rlim_t kReservedDescriptors = 128;
const std::chrono::milliseconds kAcceptPause{100};
// A flood of connections at the bound is noted in the log once a minute at most.
const std::chrono::minutes kTurnAwayNoteInterval{1};

// The answer beyond the bound, fixed once: nothing of the request is read, nothing allocated.
const std::string& busyResponse() {
  static const std::string response = [] {
    const std::string body = "Service Unavailable: too many connections\n";
    return "HTTP/1.1 503 Service Unavailable\r\n"
           "Retry-After: 5\r\n"
           "Connection: close\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }();
  return response;
}

// The process or the kernel has no room for another socket: accepting again at once would only
// fail the same way.
bool outOfDescriptors(const boost::system::error_code& ec) {
  if (ec.category() != boost::system::system_category())
    return false;
  const int e = ec.value();
  return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM;
}

// Past the bound a client gets a 503; a process out of descriptors would fail every client.
long connectionsWithinDescriptors(unsigned wanted) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
    return wanted;
  if (files.rlim_cur < files.rlim_max) {
    const rlimit raised{files.rlim_max, files.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
      files = raised;
  }
  if (files.rlim_cur == RLIM_INFINITY)
    return wanted;
  const rlim_t spare =
      files.rlim_cur > kReservedDescriptors ? files.rlim_cur - kReservedDescriptors : 0;
  const rlim_t fitting = std::max<rlim_t>(1, spare / kDescriptorsPerConnection);
  if (fitting >= wanted)
    return wanted;
  Wt::log("info") << "http: " << files.rlim_cur << " open files allowed: at most " << fitting
                  << " connections instead of " << wanted;
  return static_cast<long>(fitting);
}

}  // namespace

Listener::Listener(const std::vector<net::io_context*>& loops,
                   const net::ip::tcp::endpoint& endpoint, ConnectionContext& context)
    : acceptor_(*loops.front()), pause_(*loops.front()), context_(context) {
  for (boost::asio::io_context* loop : loops)
    loops_.push_back(Loop{loop, std::make_shared<std::atomic<int>>(0)});
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(net::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(net::socket_base::max_listen_connections);
  maxConnections_ = connectionsWithinDescriptors(context.limits.maxConnections);
}

void Listener::start() { accept(); }

void Listener::stop() {
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ec;
    self->acceptor_.close(ec);
    self->pause_.cancel();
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
  for (const Loop& loop : loops_)
    if (*loop.connections < *best->connections)
      best = &loop;
  return *best;
}

// Only this thread adds connections, so the count cannot grow past the bound between the check
// and the new connection.
long Listener::openConnections() const {
  long open = 0;
  for (const Loop& loop : loops_)
    open += *loop.connections;
  return open;
}

void Listener::onAccept(const Loop& loop, boost::system::error_code ec,
                        net::ip::tcp::socket socket) {
  if (ec == net::error::operation_aborted || !acceptor_.is_open())
    return;
  if (outOfDescriptors(ec))
    return pauseAccepting(ec);
  if (ec)
    Wt::log("error") << "http: accept: " << ec.message();
  else if (openConnections() >= maxConnections_)
    turnAway(socket);
  else
    std::make_shared<Connection>(std::move(socket), context_, LoopLoad(loop.connections))
        ->start();
  accept();
}

// The pending connections wait in the kernel's backlog meanwhile; closing connections make
// room for them.
void Listener::pauseAccepting(boost::system::error_code ec) {
  Wt::log("warning") << "http: accept: " << ec.message() << "; accepting again in "
                     << kAcceptPause.count() << " ms";
  pause_.expires_after(kAcceptPause);
  pause_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec && self->acceptor_.is_open())
      self->accept();
  });
}

// Best effort and never blocking: a client whose socket cannot take the bytes at once goes
// without them. The connections already open are not touched.
void Listener::turnAway(net::ip::tcp::socket& socket) {
  const std::string& response = busyResponse();
  ::send(socket.native_handle(), response.data(), response.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  boost::system::error_code ignored;
  socket.close(ignored);
  const auto now = std::chrono::steady_clock::now();
  if (now < nextTurnAwayNote_)
    return;
  nextTurnAwayNote_ = now + kTurnAwayNoteInterval;
  Wt::log("warning") << "http: " << maxConnections_
                     << " connections open, the bound: new ones are answered 503";
}

}  // namespace http
}  // namespace Wt
