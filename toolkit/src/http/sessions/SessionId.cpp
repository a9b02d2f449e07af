/*
 * Makes session ids from kernel randomness and checks the shape of ids that clients send back.
 */
#include "http/sessions/SessionId.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace Wt {
namespace http {

namespace {
const std::size_t kIdBytes = 16;
}

std::string newSessionId() {
  unsigned char bytes[kIdBytes];
  std::size_t filled = 0;
  // getrandom can return fewer bytes than asked, or fail with EINTR, so the loop retries until all
  // bytes are filled.
  while (filled < kIdBytes) {
    ssize_t n = getrandom(bytes + filled, kIdBytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string id;
  // Each byte gives two hex digits, high nibble first: 0x3c becomes "3c", and 16 bytes give 32
  // characters.
  for (unsigned char b : bytes) {
    id += digits[b >> 4];
    id += digits[b & 0xf];
  }
  return id;
}

bool isWellFormedSessionId(const std::string& text) {
  if (text.size() != 2 * kIdBytes)
    return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  return true;
}

}  // namespace http
}  // namespace Wt
