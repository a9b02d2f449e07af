// A server with a trivial application in place of the widget engine, for the connector's tests.
// Its page shows what the connector told the session; its event replies count the events.
// Options beyond the server's own (consumed here): --test-request-deadline-ms=N,
// --test-idle-timeout-ms=N, --test-grace-ms=N, --test-max-connections=N.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>

#include <Wt/WLogger>

#include "http/RunServer.h"
#include "web/DomElement.h"
#include "web/SessionBackend.h"

namespace {

// Logs a line when constructed and when destroyed, so tests can follow session lifetimes in the
// server output.
class FakeSession : public Wt::web::SessionBackend {
 public:
  explicit FakeSession(const Wt::web::EnvironmentData& env) : env_(env) {
    Wt::log("info") << "fake: session started " << env_.sessionId;
  }
  ~FakeSession() override { Wt::log("info") << "fake: session ended " << env_.sessionId; }

  std::string renderPage() override {
    // The session id goes in unescaped while every other environment string is escaped; the 400
    // 'x' characters pad the page.
    return "<!DOCTYPE html><html><head><title>fake</title></head><body>"
           "<p id=\"sid\">" + env_.sessionId + "</p>"
           "<p id=\"locale\">" + Wt::web::escapeHtml(env_.locale) + "</p>"
           "<p id=\"path\">" + Wt::web::escapeHtml(env_.internalPath) + "</p>"
           "<p id=\"deploy\">" + Wt::web::escapeHtml(env_.deploymentPath) + "</p>"
           "<p id=\"keepalive\">" + std::to_string(env_.keepAliveSeconds) + "</p>"
           "<p>" + std::string(400, 'x') + "</p></body></html>";
  }

  // {"close":true} ends the session; {"sleepMs":N} holds the request, reporting whether another
  // request of this session ran meanwhile.
  std::string handleEvents(const std::string& body) override {
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(body, ec);
    // A body that is not valid JSON, or not a JSON object, throws invalid_argument.
    if (ec || !v.is_object())
      throw std::invalid_argument("not a JSON object");
    const boost::json::object& o = v.as_object();
    // inside_ counts this session's requests in progress. Entry sees a nonzero count if another
    // request was already inside; exit sees something other than 1 if another entered meanwhile.
    // Example: A enters 0→1, B enters 1→2 (overlap), A leaves 2→1, returning 2 (overlap).
    bool overlap = inside_.fetch_add(1) != 0;
    if (const boost::json::value* ms = o.if_contains("sleepMs")) {
      Wt::log("info") << "fake: holding a request of " << env_.sessionId;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms->to_number<int>()));
    }
    overlap = inside_.fetch_sub(1) != 1 || overlap;
    // The key's presence alone ends the session, whatever its value; the reply is still sent.
    if (o.if_contains("close"))
      alive_ = false;
    // count is this request's ordinal within the session, starting at 1.
    boost::json::object reply{{"count", ++count_}, {"overlap", overlap}};
    return boost::json::serialize(reply);
  }

  bool alive() const override { return alive_; }

 private:
  Wt::web::EnvironmentData env_;
  std::atomic<int> inside_{0};
  int count_ = 0;
  bool alive_ = true;
};

// Two internal paths make creation fail: one with a std::exception whose message contains markup,
// one with a thrown int that is not an exception at all.
std::unique_ptr<Wt::web::SessionBackend> makeSession(const Wt::web::EnvironmentData& env) {
  if (env.internalPath == "/throw")
    throw std::runtime_error("boom <script>");
  if (env.internalPath == "/throw-unknown")
    throw 42;
  return std::make_unique<FakeSession>(env);
}

bool takeMs(const std::string& arg, const std::string& name, std::chrono::milliseconds& out) {
  const std::string prefix = "--" + name + "=";
  // Only the one-argument "--name=value" form matches; a value given as the next argument is
  // passed on to the server instead.
  if (arg.compare(0, prefix.size(), prefix) != 0)
    return false;
  // atoi yields 0 for a non-numeric value.
  out = std::chrono::milliseconds(std::atoi(arg.c_str() + prefix.size()));
  return true;
}

bool takeCount(const std::string& arg, const std::string& name, unsigned& out) {
  const std::string prefix = "--" + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0)
    return false;
  // Base 10; strtoul yields 0 for a non-numeric value.
  out = static_cast<unsigned>(std::strtoul(arg.c_str() + prefix.size(), nullptr, 10));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Wt::http::ServerLimits limits;
  std::vector<char*> args;
  // argv[0] is kept as well, so the server sees its program name first; test options are consumed
  // and all others keep their order.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (!takeMs(a, "test-request-deadline-ms", limits.requestDeadline) &&
        !takeMs(a, "test-idle-timeout-ms", limits.idleTimeout) &&
        !takeMs(a, "test-grace-ms", limits.shutdownGrace) &&
        !takeCount(a, "test-max-connections", limits.maxConnections))
      args.push_back(argv[i]);
  }
  // The trailing null keeps argv[argc] == nullptr, and the count passed excludes it.
  args.push_back(nullptr);
  return Wt::http::runServer(static_cast<int>(args.size()) - 1, args.data(), makeSession, limits);
}
