// Limits on what clients may cost the server. WRun uses the defaults; tests shorten them.
#ifndef WT_HTTP_CONFIG_SERVER_LIMITS_H_
#define WT_HTTP_CONFIG_SERVER_LIMITS_H_

#include <chrono>
#include <cstddef>

namespace Wt {
namespace http {

struct ServerLimits {
  // The request line and the header fields together: 414 when the line alone is longer, else 431.
  std::size_t headerLimitBytes = 8 * 1024;
  // From the first byte of a request to its last: a client that trickles it in is cut off. A file
  // sent from disk has it for each wait on a client that takes no bytes, not for the whole file.
  std::chrono::milliseconds requestDeadline{20000};
  // How long an open connection may wait for the first byte of its next request.
  std::chrono::milliseconds idleTimeout{15000};
  unsigned maxRequestsPerConnection = 100;
  // Connections open at once; one more is answered 503 and closed. Lowered at start-up when the
  // process may not open enough descriptors for this many.
  unsigned maxConnections = 10000;
  // How long a stopping server lets requests in flight finish.
  std::chrono::milliseconds shutdownGrace{5000};
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONFIG_SERVER_LIMITS_H_
