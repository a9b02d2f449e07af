// Load generator for the application server itself (build-*/src/brimzo): page loads that each
// start a session, event round trips within live sessions, and the server's resident memory per
// live session. Speaks the browser protocol of docs/ARCHITECTURE.md over keep-alive HTTP/1.1.
//
//   session_bench sessions <port> [connections=8] [seconds=5] [close|keep]
//   session_bench events   <port> [connections=8] [seconds=5] [click|path]
//   session_bench memory   <port> <server-pid> [sessions=1000] [plain|explorer] [connections=4]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "Percentile.h"

namespace net = boost::asio;
namespace bhttp = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

double microsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One keep-alive connection; reconnects when the server closes it (it does after a number of
// requests). Connecting happens outside the timed part of a request, as a browser keeps its
// connection open between events.
class HttpClient {
 public:
  explicit HttpClient(unsigned short port) : port_(port), socket_(ioc_) {}

  void ensureConnected() {
    if (!socket_.is_open())
      socket_.connect({net::ip::make_address("127.0.0.1"), port_});
  }

  // Sends one request and returns the response; throws on a transport error.
  bhttp::response<bhttp::string_body> send(bhttp::request<bhttp::string_body>& req) {
    ensureConnected();
    req.set(bhttp::field::host, "127.0.0.1");
    req.prepare_payload();
    boost::system::error_code ec;
    bhttp::write(socket_, req, ec);
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    if (!ec)
      bhttp::read(socket_, buffer_, parser, ec);
    if (ec) {
      reset();
      throw std::runtime_error("transport: " + ec.message());
    }
    bhttp::response<bhttp::string_body> res = parser.release();
    if (!res.keep_alive())
      reset();
    return res;
  }

 private:
  void reset() {
    boost::system::error_code ignored;
    socket_.close(ignored);
    buffer_.clear();
  }

  unsigned short port_;
  net::io_context ioc_;
  net::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

// The value in `key":"value"`, `key:"value"` or `key="value"` at the key's first occurrence,
// or "".
std::string quotedValueAfter(const std::string& text, const std::string& key) {
  std::size_t at = text.find(key);
  if (at == std::string::npos)
    return "";
  std::size_t start = at + key.size();
  while (start < text.size() && std::string("\":= ").find(text[start]) != std::string::npos)
    ++start;
  std::size_t end = text.find('"', start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

// The id of the element whose class attribute carries cssClass.
std::string idOfElementWithClass(const std::string& html, const std::string& cssClass) {
  std::size_t at = html.find(cssClass);
  std::size_t tagStart = at == std::string::npos ? at : html.rfind('<', at);
  if (tagStart == std::string::npos)
    return "";
  std::size_t tagEnd = html.find('>', tagStart);
  std::string tag = html.substr(tagStart, tagEnd - tagStart);
  return quotedValueAfter(tag, " id");
}

struct Page {
  std::string sessionId;
  std::string enButton;
  std::string plButton;
  std::size_t bytes = 0;
};

class AppClient {
 public:
  explicit AppClient(unsigned short port) : http_(port) {}

  void connect() { http_.ensureConnected(); }

  // GET / as a browser's page load: a new session.
  Page loadPage() {
    bhttp::request<bhttp::string_body> req(bhttp::verb::get, "/", 11);
    req.set(bhttp::field::accept, "text/html,application/xhtml+xml");
    req.set(bhttp::field::accept_language, "en");
    auto res = http_.send(req);
    if (res.result_int() != 200)
      throw std::runtime_error("page load: status " + std::to_string(res.result_int()));
    Page page{quotedValueAfter(res.body(), "sid"), idOfElementWithClass(res.body(), "lang_button_en"),
              idOfElementWithClass(res.body(), "lang_button_pl"), res.body().size()};
    if (page.sessionId.empty() || page.enButton.empty() || page.plButton.empty())
      throw std::runtime_error("page load: no session id or language buttons in the page");
    return page;
  }

  // POSTs one event (a JSON object) and returns the reply body; throws unless 200.
  std::string sendEvent(const std::string& sessionId, const std::string& event) {
    bhttp::request<bhttp::string_body> req(bhttp::verb::post, "/?wtd=" + sessionId, 11);
    req.set(bhttp::field::content_type, "application/json");
    req.body() = "{\"media\":{},\"events\":[" + event + "]}";
    auto res = http_.send(req);
    if (res.result_int() != 200)
      throw std::runtime_error("event: status " + std::to_string(res.result_int()));
    return std::move(res.body());
  }

 private:
  HttpClient http_;
};

std::string clickEvent(const std::string& id) { return "{\"t\":\"click\",\"id\":\"" + id + "\"}"; }
std::string pathEvent(const std::string& p) { return "{\"t\":\"path\",\"p\":\"" + p + "\"}"; }
const char kCloseEvent[] = "{\"t\":\"close\"}";

struct Tally {
  long done = 0;
  long errors = 0;
  long replyBytes = 0;
  std::vector<double> latenciesUs;
  std::string firstError;

  void fail(const std::exception& e) {
    if (errors++ == 0)
      firstError = e.what();
  }
  void add(const Tally& other) {
    done += other.done;
    errors += other.errors;
    replyBytes += other.replyBytes;
    latenciesUs.insert(latenciesUs.end(), other.latenciesUs.begin(), other.latenciesUs.end());
    if (firstError.empty())
      firstError = other.firstError;
  }
};

// Runs body(tally) on each of n threads and returns the sum of their tallies.
Tally runParallel(int n, const std::function<void(Tally&)>& body) {
  std::vector<Tally> tallies(n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&body, &tallies, i] { body(tallies[i]); });
  for (std::thread& t : threads)
    t.join();
  Tally all;
  for (const Tally& t : tallies)
    all.add(t);
  return all;
}

void printRate(const char* what, Tally& all, double seconds) {
  std::printf("%-28s %9.0f /s  p50 %7.0f us  p95 %7.0f us  p99 %7.0f us  avg reply %6.0f B"
              "  n %ld  errors %ld\n",
              what, all.done / seconds, percentile(all.latenciesUs, 0.50),
              percentile(all.latenciesUs, 0.95), percentile(all.latenciesUs, 0.99),
              all.done ? static_cast<double>(all.replyBytes) / all.done : 0.0, all.done,
              all.errors);
  if (all.errors)
    std::printf("  first error: %s\n", all.firstError.c_str());
}

// Page loads back to back on each connection; the latency is the page load's. With close, each
// session is ended by the page's close event (as on pagehide), outside the timed part.
int runSessions(unsigned short port, int connections, int seconds, bool close) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  Tally all = runParallel(connections, [&](Tally& t) {
    AppClient client(port);
    while (Clock::now() < end) {
      try {
        client.connect();
        Clock::time_point start = Clock::now();
        Page page = client.loadPage();
        t.latenciesUs.push_back(microsSince(start));
        ++t.done;
        t.replyBytes += static_cast<long>(page.bytes);
        if (close)
          client.sendEvent(page.sessionId, kCloseEvent);
      } catch (const std::exception& e) {
        t.fail(e);
      }
    }
  });
  printRate(close ? "sessions (closed)" : "sessions (left open)", all, seconds);
  return all.errors ? 1 : 0;
}

// One session per connection; events alternate so that each one changes the page: the two
// language buttons (texts, classes and title change), or two menu entries (the stack switches).
int runEvents(unsigned short port, int connections, int seconds, bool path) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  Tally all = runParallel(connections, [&](Tally& t) {
    AppClient client(port);
    try {
      Page page = client.loadPage();
      const std::string events[2] = {
          path ? pathEvent("/menu_help") : clickEvent(page.plButton),
          path ? pathEvent("/menu_genre_recognition") : clickEvent(page.enButton)};
      for (long i = 0; Clock::now() < end; ++i) {
        client.connect();
        Clock::time_point start = Clock::now();
        std::string reply = client.sendEvent(page.sessionId, events[i % 2]);
        t.latenciesUs.push_back(microsSince(start));
        if (reply.find("[\"attrs\"") == std::string::npos)
          throw std::runtime_error("event changed nothing: " + reply.substr(0, 200));
        ++t.done;
        t.replyBytes += static_cast<long>(reply.size());
      }
      client.sendEvent(page.sessionId, kCloseEvent);
    } catch (const std::exception& e) {
      t.fail(e);
    }
  });
  printRate(path ? "events (menu path)" : "events (language click)", all, seconds);
  return all.errors ? 1 : 0;
}

long residentKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  throw std::runtime_error("no VmRSS for pid " + std::to_string(pid));
}

// Starts `count` full sessions spread over the connections: the page, the first event (the
// Polish button) and, with explorer, the explorer entry whose table is built on selection.
std::vector<std::string> openSessions(unsigned short port, int count, int connections,
                                      bool explorer) {
  std::vector<std::vector<std::string>> ids(connections);
  std::vector<std::exception_ptr> failures(connections);
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c)
    threads.emplace_back([&, c] {
      try {
        AppClient client(port);
        for (int i = c; i < count; i += connections) {
          Page page = client.loadPage();
          client.sendEvent(page.sessionId, clickEvent(page.plButton));
          if (explorer)
            client.sendEvent(page.sessionId, pathEvent("/menu_explorer"));
          ids[c].push_back(page.sessionId);
        }
      } catch (...) {
        failures[c] = std::current_exception();
      }
    });
  for (std::thread& t : threads)
    t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure)
      std::rethrow_exception(failure);
  std::vector<std::string> flat;
  for (auto& v : ids)
    flat.insert(flat.end(), v.begin(), v.end());
  return flat;
}

void closeSessions(unsigned short port, const std::vector<std::string>& ids) {
  AppClient client(port);
  for (const std::string& id : ids)
    client.sendEvent(id, kCloseEvent);
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// RSS before and after `count` live sessions, and after they were closed again. A warm-up round
// first brings the server's threads, allocator arenas and caches to their working size, so the
// difference is what the sessions hold.
int runMemory(unsigned short port, int pid, int count, bool explorer, int connections) {
  const int warmUp = std::max(2 * connections, count / 20);
  closeSessions(port, openSessions(port, warmUp, connections, explorer));
  settle();
  const long before = residentKb(pid);
  std::vector<std::string> ids = openSessions(port, count, connections, explorer);
  settle();
  const long after = residentKb(pid);
  closeSessions(port, ids);
  settle();
  const long closed = residentKb(pid);
  std::printf("memory (%s, %d live sessions)  RSS before %ld KB, with sessions %ld KB, after "
              "closing %ld KB  =>  %.1f KB per live session\n",
              explorer ? "explorer table" : "page + first event", count, before, after, closed,
              static_cast<double>(after - before) / count);
  return 0;
}

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s sessions <port> [connections=8] [seconds=5] [close|keep]\n"
               "       %s events   <port> [connections=8] [seconds=5] [click|path]\n"
               "       %s memory   <port> <server-pid> [sessions=1000] [plain|explorer]"
               " [connections=4]\n",
               self, self, self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return usage(argv[0]);
  const std::string mode = argv[1];
  const auto port = static_cast<unsigned short>(std::atoi(argv[2]));
  auto arg = [&](int i, const char* fallback) { return std::string(argc > i ? argv[i] : fallback); };
  try {
    if (mode == "sessions")
      return runSessions(port, std::stoi(arg(3, "8")), std::stoi(arg(4, "5")),
                         arg(5, "close") == "close");
    if (mode == "events")
      return runEvents(port, std::stoi(arg(3, "8")), std::stoi(arg(4, "5")),
                       arg(5, "click") == "path");
    if (mode == "memory" && argc > 3)
      return runMemory(port, std::stoi(argv[3]), std::stoi(arg(4, "1000")),
                       arg(5, "plain") == "explorer", std::stoi(arg(6, "4")));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return usage(argv[0]);
}
