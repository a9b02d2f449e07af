#include "http/RunServer.h"

#include <signal.h>

#include <iostream>
#include <stdexcept>

#include <Wt/WLogger>

#include "core/ServerLog.h"
#include "http/HttpServer.h"
#include "http/config/ServerConfig.h"
#include "http/config/ServerOptions.h"

namespace Wt {
namespace http {

namespace {

// Blocks the shutdown signals in the calling thread, and so in every thread it starts, and
// restores the previous mask when it goes.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigemptyset(&set_);
    for (int s : {SIGINT, SIGTERM, SIGQUIT})
      sigaddset(&set_, s);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

  int wait() const {
    int signal = 0;
    while (sigwait(&set_, &signal) != 0) {
    }
    return signal;
  }

 private:
  sigset_t set_;
  sigset_t previous_;
};

ServerConfig loadConfig(const ServerOptions& options, const char* applicationPath) {
  ServerConfig config;
  if (!options.configFile.empty()) {
    try {
      config = readServerConfig(options.configFile, applicationPath);
    } catch (const ConfigError&) {
      if (options.configRequired)
        throw;
    }
  }
  if (!config.logFile.empty())
    core::serverLogger().setFile(config.logFile);
  if (!config.logConfig.empty())
    core::serverLogger().configure(config.logConfig);
  return config;
}

// The log may be a file by now; the person starting the server looks at the terminal.
void reportFatal(const std::string& message, const ServerConfig* config) {
  Wt::log("fatal") << message;
  if (config && !config->logFile.empty())
    std::cerr << "fatal: " << message << std::endl;
}

// A client that closes its end while a response is on its way must cost that one response, not
// the process: without this, sendfile(2) to such a socket raises SIGPIPE, whose default ends the
// process. Every write then reports EPIPE instead.
void ignoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int runServer(int argc, char** argv, const web::SessionFactory& factory,
              const ServerLimits& limits) {
  ignoreBrokenPipes();
  BlockedSignals signals;
  ServerOptions options;
  ServerConfig config;
  try {
    options = parseServerOptions(argc, argv);
    if (options.help)
      return 1;
    config = loadConfig(options, argc > 0 ? argv[0] : "");
  } catch (const std::exception& e) {
    reportFatal(e.what(), nullptr);
    return 1;
  }
  try {
    HttpServer server(options, config, factory, limits);
    server.start();
    int signal = signals.wait();
    Wt::log("info") << "shutdown (signal = " << signal << ")";
    server.stop();
  } catch (const std::exception& e) {
    reportFatal(e.what(), &config);
    return 1;
  }
  return 0;
}

}  // namespace http
}  // namespace Wt
