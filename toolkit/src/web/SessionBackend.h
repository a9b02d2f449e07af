// The engine's face towards the HTTP connector: the connector knows a session only as something
// that renders its page and answers its event requests.
#ifndef WT_WEB_SESSION_BACKEND_H_
#define WT_WEB_SESSION_BACKEND_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Wt {
namespace web {

// What the connector learnt from the request that started a session.
struct EnvironmentData {
  std::string sessionId;
  std::string locale;          // preferred language from Accept-Language ("" when none)
  std::string internalPath;    // "" or starting with "/"
  std::string deploymentPath;  // starts and ends with "/"
  std::string clientAddress;
  std::string userAgent;
  std::map<std::string, std::string> headers;  // lower-case names
  int keepAliveSeconds = 300;  // half the session timeout
  std::string resourcesUrl = "resources/";  // as configured; pages link the toolkit's files here
};

class SessionBackend {
 public:
  virtual ~SessionBackend() = default;
  // The first response: the whole HTML document.
  virtual std::string renderPage() = 0;
  // One event request (JSON body) -> its JSON reply. Throws std::invalid_argument for a malformed
  // body; the session stays usable.
  virtual std::string handleEvents(const std::string& jsonBody) = 0;
  // False once the page said it is closing (or the application quit).
  virtual bool alive() const = 0;
};

// Builds a session and its application; throws what the application creator throws.
using SessionFactory = std::function<std::unique_ptr<SessionBackend>(const EnvironmentData&)>;

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_SESSION_BACKEND_H_
