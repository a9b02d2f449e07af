// Latency of static files while one session is flooded with heavy event requests: whether
// application work holds up the I/O loops that serve files.
//
//   static_under_flood <port> <static-path> [flooders=16] [events=3000] [seconds=5]
//
// One page load makes the session; each flooder (its own thread and keep-alive connection)
// posts requests of `events` path events to it back to back. Meanwhile one more connection gets
// the static file back to back; the tool prints its latency (p50, p99, worst) first without the
// flood and then under it, and how many flood requests were answered.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

class Connection {
 public:
  explicit Connection(unsigned short port) : socket_(ioc_) {
    socket_.connect({net::ip::make_address("127.0.0.1"), port});
    port_ = port;
  }

  bhttp::response<bhttp::string_body> send(bhttp::request<bhttp::string_body> req) {
    req.set(bhttp::field::host, "127.0.0.1");
    req.prepare_payload();
    bhttp::write(socket_, req);
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    bhttp::read(socket_, buffer_, parser);
    bhttp::response<bhttp::string_body> res = parser.release();
    if (!res.keep_alive()) {
      socket_.close();
      buffer_.clear();
      socket_.connect({net::ip::make_address("127.0.0.1"), port_});
    }
    return res;
  }

 private:
  unsigned short port_;
  net::io_context ioc_;
  net::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

// The value after the page's first `sid`, past the quotes, colon or equals sign around it.
std::string sessionIdOf(const std::string& page) {
  std::size_t start = page.find("sid");
  if (start == std::string::npos)
    throw std::runtime_error("no session id in the page");
  start += 3;
  while (start < page.size() && std::string("\":= ").find(page[start]) != std::string::npos)
    ++start;
  return page.substr(start, page.find('"', start) - start);
}

std::string newSession(unsigned short port) {
  bhttp::request<bhttp::string_body> req(bhttp::verb::get, "/", 11);
  req.set(bhttp::field::accept, "text/html");
  auto res = Connection(port).send(req);
  if (res.result_int() != 200)
    throw std::runtime_error("page load: status " + std::to_string(res.result_int()));
  return sessionIdOf(res.body());
}

std::string heavyBody(int events) {
  std::string body = "{\"media\":{},\"events\":[";
  for (int i = 0; i < events; ++i)
    body += std::string(i ? "," : "") + "{\"t\":\"path\",\"p\":\"" +
            (i % 2 ? "/menu_help" : "/menu_explorer") + "\"}";
  return body + "]}";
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
  Connection connection(port);
  std::vector<double> ms;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    bhttp::request<bhttp::string_body> req(bhttp::verb::get, path, 11);
    req.set(bhttp::field::accept_encoding, "identity");
    const Clock::time_point start = Clock::now();
    if (connection.send(req).result_int() != 200)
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
    const std::string sessionId = newSession(port);
    const std::string body = heavyBody(events);
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::atomic<int> lastRefusal{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < flooders; ++i)
      flood.emplace_back([&] {
        Connection connection(port);
        while (!stop) {
          bhttp::request<bhttp::string_body> req(bhttp::verb::post, "/?wtd=" + sessionId, 11);
          req.set(bhttp::field::content_type, "application/json");
          req.body() = body;
          const unsigned status = connection.send(req).result_int();
          if (status == 200)
            ++answered;
          else
            lastRefusal = static_cast<int>(status);
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood is under way
    report("static, under flood", staticLatencies(port, path, seconds));
    stop = true;
    for (std::thread& t : flood)
      t.join();
    std::printf("flood: %ld requests of %d events (%zu bytes) answered\n", answered.load(), events,
                body.size());
    if (lastRefusal != 0)
      std::printf("flood: some requests refused, the last with status %d\n", lastRefusal.load());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "static_under_flood: %s\n", e.what());
    return 1;
  }
  return 0;
}
