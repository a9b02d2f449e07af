// The running server: listener, worker threads, request handler, session registry, the
// application pool and the periodic expiry of sessions. Each worker thread runs its own event
// loop (as nginx's worker processes do): a connection stays on one loop, so no lock or wake-up
// passes between threads on the way of a static file. Application code runs on the pool, so a
// busy session never holds up a loop.
#ifndef WT_HTTP_HTTP_SERVER_H_
#define WT_HTTP_HTTP_SERVER_H_

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "http/connection/AccessLog.h"
#include "http/sessions/ApplicationPool.h"
#include "http/connection/ConnectionContext.h"
#include "http/RequestHandler.h"
#include "http/config/ServerConfig.h"
#include "http/config/ServerLimits.h"
#include "http/config/ServerOptions.h"
#include "http/sessions/WebController.h"
#include "web/SessionBackend.h"

namespace Wt {
namespace http {

class Listener;

class HttpServer {
 public:
  // Throws std::runtime_error when the access log cannot be opened.
  HttpServer(const ServerOptions& options, const ServerConfig& config,
             web::SessionFactory factory, const ServerLimits& limits);
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds, reports "listening on address:port" in the log, starts the threads. Throws
  // std::runtime_error ("Error (asio): ...") when the address cannot be bound.
  void start();
  // Closes the listener, lets requests in flight finish within the grace period, joins the
  // threads and ends the sessions. Idempotent.
  void stop();

 private:
  void scheduleExpiry();

  ServerOptions options_;
  ServerConfig config_;
  AccessLog accessLog_;
  WebController controller_;
  RequestHandler handler_;
  // Joined by stop() before the sessions end, so no application code runs past it.
  ApplicationPool pool_;
  ConnectionContext context_;
  // After context_: handlers still queued when the server stops hold connections, which must
  // go before the context they refer to. The first loop also runs the listener.
  std::vector<std::unique_ptr<boost::asio::io_context>> loops_;
  // Expiry has a thread of its own: ending thousands of sessions at once and giving their
  // memory back takes long enough to stall the connections of a loop it ran on.
  boost::asio::io_context expiryLoop_{1};
  boost::asio::steady_timer expiryTimer_;
  std::shared_ptr<Listener> listener_;
  std::vector<std::thread> threads_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_HTTP_SERVER_H_
