// A small HTTP/1.1 load generator for the static-file benchmark: C connections, each on its own
// thread, send keep-alive GETs for one path back to back for a fixed time.
// Usage: http_load <port> <path> [connections=8] [seconds=5]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchClient.h"
#include "BenchRequest.h"
#include "Percentile.h"

using Clock = std::chrono::steady_clock;

// One per connection thread, written only by that thread and summed after every thread has joined,
// so it needs no locking.
struct Tally {
  long requests = 0;
  long errors = 0;
  long bytes = 0;
  std::vector<double> latenciesUs;
};

void runClient(unsigned short port, const std::string& path, Clock::time_point end, Tally& t) {
  bench::BenchClient client(port);
  const bench::BenchRequest request("GET", path, {{"Accept-Encoding", "identity"}});
  while (Clock::now() < end) {
    try {
      // Connecting before the clock starts keeps a reconnection, after the server closed or an
      // error dropped the connection, out of the latency.
      client.connect();
      const Clock::time_point start = Clock::now();
      const bench::BenchResponse& response = client.send(request);
      if (response.status != 200) {
        ++t.errors;
        // Closing here makes the next iteration's connect open a fresh connection.
        client.disconnect();
        continue;
      }
      ++t.requests;
      t.bytes += static_cast<long>(response.body.size());
      t.latenciesUs.push_back(
          std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    } catch (const std::exception&) {
      // send has already closed the connection when it throws, so the next iteration reconnects.
      ++t.errors;
    }
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <port> <path> [connections] [seconds]\n", argv[0]);
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
  const std::string path = argv[2];
  const int connections = argc > 3 ? std::atoi(argv[3]) : 8;
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 5;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  // Sized before any thread starts, so the references handed to the threads stay valid.
  std::vector<Tally> tallies(connections);
  std::vector<std::thread> threads;
  for (int i = 0; i < connections; ++i)
    threads.emplace_back(runClient, port, path, end, std::ref(tallies[i]));
  for (std::thread& t : threads)
    t.join();
  Tally all;
  for (Tally& t : tallies) {
    all.requests += t.requests;
    all.errors += t.errors;
    all.bytes += t.bytes;
    all.latenciesUs.insert(all.latenciesUs.end(), t.latenciesUs.begin(), t.latenciesUs.end());
  }
  // Rates divide by the requested seconds, not the measured time: 40,000 requests in 5 s print
  // 8000 req/s; MB here means 1e6 bytes.
  std::printf("%-24s %10.0f req/s %9.1f MB/s  p50 %7.0f us  p99 %7.0f us  errors %ld\n",
              path.c_str(), static_cast<double>(all.requests) / seconds,
              static_cast<double>(all.bytes) / seconds / 1e6, percentile(all.latenciesUs, 0.5),
              percentile(all.latenciesUs, 0.99), all.errors);
  // Any non-200 status or exception turns the exit code to 1.
  return all.errors == 0 ? 0 : 1;
}
