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
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchRequest.h"
#include "Percentile.h"
#include "ResidentMemory.h"
#include "SessionClient.h"

using bench::SessionClient;
using Clock = std::chrono::steady_clock;

namespace {

double microsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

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
    SessionClient client(port);
    while (Clock::now() < end) {
      try {
        client.http().connect();
        Clock::time_point start = Clock::now();
        SessionClient::Page page = client.loadPage();
        t.latenciesUs.push_back(microsSince(start));
        ++t.done;
        t.replyBytes += static_cast<long>(page.bytes);
        if (close)
          client.sendEvent(page.sessionId, SessionClient::closeEvent());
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
    SessionClient client(port);
    try {
      SessionClient::Page page = client.loadPage();
      const bench::BenchRequest events[2] = {
          SessionClient::eventRequest(page.sessionId,
                                      path ? SessionClient::pathEvent("/menu_help")
                                           : SessionClient::clickEvent(page.plButton)),
          SessionClient::eventRequest(page.sessionId,
                                      path ? SessionClient::pathEvent("/menu_genre_recognition")
                                           : SessionClient::clickEvent(page.enButton))};
      for (long i = 0; Clock::now() < end; ++i) {
        client.http().connect();
        Clock::time_point start = Clock::now();
        const std::string& reply = client.post(events[i % 2]);
        t.latenciesUs.push_back(microsSince(start));
        if (reply.find("[\"attrs\"") == std::string::npos)
          throw std::runtime_error("event changed nothing: " + reply.substr(0, 200));
        ++t.done;
        t.replyBytes += static_cast<long>(reply.size());
      }
      client.sendEvent(page.sessionId, SessionClient::closeEvent());
    } catch (const std::exception& e) {
      t.fail(e);
    }
  });
  printRate(path ? "events (menu path)" : "events (language click)", all, seconds);
  return all.errors ? 1 : 0;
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
        SessionClient client(port);
        for (int i = c; i < count; i += connections) {
          SessionClient::Page page = client.loadPage();
          client.sendEvent(page.sessionId, SessionClient::clickEvent(page.plButton));
          if (explorer)
            client.sendEvent(page.sessionId, SessionClient::pathEvent("/menu_explorer"));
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
  SessionClient client(port);
  for (const std::string& id : ids)
    client.sendEvent(id, SessionClient::closeEvent());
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
