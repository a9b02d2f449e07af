/*
 * Builds the HTTP server from options and configuration, then runs it. A listener spreads
 * connections over several single-threaded event loops, one more loop periodically expires
 * sessions, and a worker pool also produces replies. start() binds and launches one thread per
 * loop. stop() shuts these down in order, giving open connections a grace period before the loops
 * are halted.
 */
#include "http/HttpServer.h"

#include <algorithm>
#include <stdexcept>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <Wt/WLogger>

#include "http/connection/Connection.h"
#include "http/connection/Listener.h"

namespace net = boost::asio;

namespace Wt {
namespace http {

namespace {

std::string absoluteResourcesUrl(const ServerConfig& config, const std::string& deployPath) {
  std::string url = config.property("resourcesURL", "resources/");
  if (url.find("://") != std::string::npos)
    return std::string();  // served by someone else
  // A relative URL hangs off the deploy path: "/app/" and "resources/" give "/app/resources/".
  // "/res" stays absolute and becomes "/res/".
  if (url.empty() || url[0] != '/')
    url = deployPath + url;
  if (url.back() != '/')
    url += '/';
  return url;
}

RoutingConfig routingConfig(const ServerOptions& options, const ServerConfig& config) {
  RoutingConfig r;
  r.pageResourcesUrl = config.property("resourcesURL", "resources/");
  r.docRoot = options.docRoot;
  r.staticPaths = options.staticPaths;
  r.resourcesDir = WT_RESOURCES_DIR;
  r.resourcesUrl = absoluteResourcesUrl(config, options.deployPath);
  r.deployPath = options.deployPath;
  // Half the session timeout, but at least 1: 600 gives 300, and 1 gives 1.
  r.keepAliveSeconds = std::max(1, config.sessionTimeoutSeconds / 2);
  return r;
}

net::ip::tcp::endpoint resolve(net::io_context& ioc, const ServerOptions& options) {
  net::ip::tcp::resolver resolver(ioc);
  // Passive for binding; the first resolved address is used.
  auto results = resolver.resolve(options.httpAddress, options.httpPort,
                                  net::ip::tcp::resolver::passive);
  return results.begin()->endpoint();
}

int threadCount(const ServerOptions& options, const ServerConfig& config) {
  if (options.threads > 0)
    return options.threads;
  if (config.numThreads > 0)
    return config.numThreads;
  int hardware = static_cast<int>(std::thread::hardware_concurrency());
  // With no explicit setting, 16 cores give 10 threads, and an unknown count (0) gives 2.
  return std::clamp(hardware, 2, 10);
}

std::vector<std::unique_ptr<net::io_context>> makeLoops(int count) {
  std::vector<std::unique_ptr<net::io_context>> loops;
  for (int i = 0; i < count; ++i)
    loops.push_back(std::make_unique<net::io_context>(1));  // 1: run by one thread
  return loops;
}

}  // namespace

HttpServer::HttpServer(const ServerOptions& options, const ServerConfig& config,
                       web::SessionFactory factory, const ServerLimits& limits)
    : options_(options),
      config_(config),
      accessLog_(options.accessLog),
      controller_(std::move(factory), std::chrono::seconds(config.sessionTimeoutSeconds),
                  config.maxSessions),
      handler_(routingConfig(options, config), controller_),
      pool_(static_cast<std::size_t>(threadCount(options, config))),
      context_{handler_, pool_, accessLog_, limits, config.maxRequestSizeBytes, {}, {false}},
      loops_(makeLoops(threadCount(options, config))),
      expiryTimer_(expiryLoop_) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
  net::ip::tcp::endpoint endpoint;
  try {
    endpoint = resolve(*loops_.front(), options_);
    std::vector<net::io_context*> loops;
    for (const auto& loop : loops_)
      loops.push_back(loop.get());
    listener_ = std::make_shared<Listener>(loops, endpoint, context_);
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("Error (asio): cannot listen on " + options_.httpAddress + ":" +
                             options_.httpPort + ": " + e.code().message());
  }
  net::ip::tcp::endpoint bound = listener_->localEndpoint();
  Wt::log("info") << "http: listening on " << bound.address().to_string() << ":" << bound.port();
  listener_->start();
  scheduleExpiry();
  // One thread for the expiry loop, then one per connection loop.
  threads_.emplace_back([this] { expiryLoop_.run(); });
  for (const auto& loop : loops_)
    threads_.emplace_back([&loop = *loop] {
      auto busy = net::make_work_guard(loop);  // a loop without connections waits for some
      loop.run();
    });
}

void HttpServer::scheduleExpiry() {
  expiryTimer_.expires_after(controller_.expiryInterval());
  // Re-arms after each run; the cancel from stop() gives an error and ends the chain.
  expiryTimer_.async_wait([this](boost::system::error_code ec) {
    if (ec)
      return;
    controller_.expireSessions();
    scheduleExpiry();
  });
}

void HttpServer::stop() {
  // Returns at once before start(), and on every call after the first, since the listener is reset
  // at the end.
  if (!listener_)
    return;
  context_.stopping = true;
  listener_->stop();
  // Posted so the cancel runs on the expiry loop's thread, where the timer's handlers run.
  net::post(expiryLoop_, [this] { expiryTimer_.cancel(); });
  context_.tracker.forEach([](const std::shared_ptr<Connection>& c) { c->closeWhenIdle(); });
  // Waits for connections to finish their current exchange, up to the grace period; the loops are
  // stopped either way.
  if (!context_.tracker.waitUntilEmpty(std::chrono::steady_clock::now() +
                                       context_.limits.shutdownGrace))
    Wt::log("warning") << "http: connections still open after the grace period; closing them";
  for (const auto& loop : loops_)
    loop->stop();
  expiryLoop_.stop();
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
  // Replies the pool still makes go to stopped loops and are dropped with them.
  pool_.join();
  listener_.reset();
  // The controller shuts down last, after the loop threads and the pool have finished.
  controller_.shutdown();
}

}  // namespace http
}  // namespace Wt
