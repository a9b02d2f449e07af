// Page loads from clients that never run the page (crawlers, scripts, a flood): what they cost
// the application server in resident memory, and whether it comes back once the server has
// ended their sessions by itself.
//
//   session_flood <port> <server-pid> [loads=100000] [connections=8] [wait-seconds=75]
//
// Each connection (its own thread, keep-alive) sends `GET /` with a browser's Accept back to back
// and never posts an event. The server's VmRSS is sampled every 20 ms; the tool prints it at the
// start, its peak, every 5 s after the loads until wait-seconds after the last accepted one, and
// at the end.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "BenchClient.h"
#include "BenchRequest.h"
#include "ResidentMemory.h"

using Clock = std::chrono::steady_clock;

namespace {

double mb(long kb) { return kb / 1024.0; }

// Reads the server's RSS in the background and keeps the highest value seen.
class RssSampler {
 public:
  explicit RssSampler(int pid) : pid_(pid), peakKb_(residentKb(pid)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        long kb = residentKb(pid_);
        long peak = peakKb_;
        while (kb > peak && !peakKb_.compare_exchange_weak(peak, kb)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~RssSampler() {
    stop_ = true;
    thread_.join();
  }
  long peakKb() const { return peakKb_; }

 private:
  int pid_;
  std::atomic<long> peakKb_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Counts {
  std::atomic<long> accepted{0}, refused{0}, other{0}, failed{0};
  std::atomic<long long> lastAcceptedMs{0};
};

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void flood(unsigned short port, long loads, int connections, Counts& counts,
           Clock::time_point start) {
  // A crawler's page load: a browser's Accept, nothing else.
  const bench::BenchRequest pageLoad("GET", "/",
                                     {{"Accept", "text/html,application/xhtml+xml,*/*;q=0.8"}});
  std::atomic<long> next{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c)
    threads.emplace_back([&] {
      bench::BenchClient client(port);
      while (next++ < loads) {
        try {
          const int status = client.send(pageLoad).status;
          if (status == 200) {
            ++counts.accepted;
            counts.lastAcceptedMs = msSince(start);
          } else {
            ++(status == 503 ? counts.refused : counts.other);
          }
        } catch (const std::exception&) {
          ++counts.failed;
        }
      }
    });
  for (std::thread& t : threads)
    t.join();
}

int run(unsigned short port, int pid, long loads, int connections, int waitSeconds) {
  const long startKb = residentKb(pid);
  RssSampler sampler(pid);
  Counts counts;
  const Clock::time_point start = Clock::now();
  flood(port, loads, connections, counts, start);
  const double floodSeconds = msSince(start) / 1000.0;
  std::printf("%ld page loads in %.1f s (%.0f /s) over %d connections: %ld sessions, %ld refused "
              "(503), %ld other, %ld failed\n",
              loads, floodSeconds, loads / floodSeconds, connections, counts.accepted.load(),
              counts.refused.load(), counts.other.load(), counts.failed.load());
  std::printf("RSS at the start %.0f MB, after the loads %.0f MB\n", mb(startKb),
              mb(residentKb(pid)));
  const long long endMs = counts.lastAcceptedMs + waitSeconds * 1000LL;
  for (long long at = msSince(start) / 5000 * 5000 + 5000; at <= endMs; at += 5000) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
    std::printf("  %3lld s after the first load: RSS %.0f MB\n", at / 1000, mb(residentKb(pid)));
    std::fflush(stdout);
  }
  const long endKb = residentKb(pid);
  std::printf("RSS: start %.0f MB, peak %.0f MB, %d s after the last accepted load %.0f MB\n",
              mb(startKb), mb(sampler.peakKb()), waitSeconds, mb(endKb));
  return counts.failed || counts.other ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s <port> <server-pid> [loads=100000] [connections=8] "
                 "[wait-seconds=75]\n",
                 argv[0]);
    return 2;
  }
  auto arg = [&](int i, const char* fallback) { return std::string(argc > i ? argv[i] : fallback); };
  try {
    return run(static_cast<unsigned short>(std::stoi(argv[1])), std::stoi(argv[2]),
               std::stol(arg(3, "100000")), std::stoi(arg(4, "8")), std::stoi(arg(5, "75")));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
