// Session ids: 128 random bits from the kernel, as 32 lower-case hex digits.
#ifndef WT_HTTP_SESSIONS_SESSION_ID_H_
#define WT_HTTP_SESSIONS_SESSION_ID_H_

#include <string>

namespace Wt {
namespace http {

// Throws std::system_error when the kernel gives no randomness.
std::string newSessionId();

// Whether text has the shape of an id that newSessionId() makes.
bool isWellFormedSessionId(const std::string& text);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_SESSIONS_SESSION_ID_H_
