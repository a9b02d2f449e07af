// Latency of static files while one session is flooded with heavy event requests: whether
// application work holds up the I/O loops that serve files.
//
//   static_under_flood <port> <static-path> [flooders=16] [events=3000] [seconds=5]
//
// One page load makes the session; each flooder (its own thread and keep-alive connection)
// posts requests of `events` path events to it back to back. Meanwhile one more connection gets
// the static file back to back; the tool prints its latency (p50, p99, worst) first without the
// flood and then under it, and how many flood requests were answered.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchClient.h"
#include "BenchRequest.h"
#include "Percentile.h"
#include "SessionClient.h"

using bench::SessionClient;
using Clock = std::chrono::steady_clock;

namespace {

// `count` path events, the explorer and the help page in turn.
std::string heavyEvents(int count) {
  std::string events;
  for (int i = 0; i < count; ++i)
    events += (i ? "," : "") + SessionClient::pathEvent(i % 2 ? "/menu_help" : "/menu_explorer");
  return events;
}

void report(const char* label, std::vector<double> ms) {
  double worst = 0;
  for (double v : ms)
    worst = std::max(worst, v);
  const std::size_t count = ms.size();
  std::printf("%-22s %7zu requests  p50 %7.3f ms  p99 %7.3f ms  worst %8.3f ms\n", label, count,
              percentile(ms, 0.5), percentile(ms, 0.99), worst);
}

std::vector<double> staticLatencies(unsigned short port, const std::string& path, int seconds) {
  bench::BenchClient client(port);
  const bench::BenchRequest request("GET", path, {{"Accept-Encoding", "identity"}});
  std::vector<double> ms;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    client.connect();
    const Clock::time_point start = Clock::now();
    if (client.send(request).status != 200)
      throw std::runtime_error("static file: not 200");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s <port> <static-path> [flooders=16] [events=3000] [seconds=5]\n",
                 argv[0]);
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
  const std::string path = argv[2];
  const int flooders = argc > 3 ? std::atoi(argv[3]) : 16;
  const int events = argc > 4 ? std::atoi(argv[4]) : 3000;
  const int seconds = argc > 5 ? std::atoi(argv[5]) : 5;
  try {
    report("static, quiet", staticLatencies(port, path, seconds));
    const std::string sessionId = SessionClient(port).loadPage().sessionId;
    const bench::BenchRequest floodRequest =
        SessionClient::eventRequest(sessionId, heavyEvents(events));
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::atomic<int> lastRefusal{0};
    std::atomic<long> failed{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < flooders; ++i)
      flood.emplace_back([&] {
        bench::BenchClient client(port);
        while (!stop) {
          try {
            const int status = client.send(floodRequest).status;
            if (status == 200)
              ++answered;
            else
              lastRefusal = status;
          } catch (const std::exception&) {
            ++failed;  // the client reconnects for the next one
          }
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood is under way
    report("static, under flood", staticLatencies(port, path, seconds));
    stop = true;
    for (std::thread& t : flood)
      t.join();
    std::printf("flood: %ld requests of %d events (%zu bytes) answered\n", answered.load(), events,
                floodRequest.body().size());
    if (lastRefusal != 0)
      std::printf("flood: some requests refused, the last with status %d\n", lastRefusal.load());
    if (failed != 0)
      std::printf("flood: %ld requests failed in transport\n", failed.load());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "static_under_flood: %s\n", e.what());
    return 1;
  }
  return 0;
}
