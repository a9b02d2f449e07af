// What the server takes from wt_config.xml.
#ifndef WT_HTTP_CONFIG_SERVER_CONFIG_H_
#define WT_HTTP_CONFIG_SERVER_CONFIG_H_

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

namespace Wt {
namespace http {

// A configuration file that cannot be read or holds a bad value; what() is one line.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Live sessions allowed at once by default: with every one of them showing the explorer, the
// server stays under about 1 GB (bench/README.md, "Sessions: bound and early end").
const std::size_t kDefaultMaxSessions = 20000;

struct ServerConfig {
  int sessionTimeoutSeconds = 600;
  std::size_t maxSessions = kDefaultMaxSessions;
  std::size_t maxRequestSizeBytes = 128 * 1024;
  int numThreads = -1;               // -1 when the file does not say
  std::string logFile;               // "" keeps the log on stderr
  std::string logConfig;             // "" keeps the logger's default rules
  std::map<std::string, std::string> properties;

  // The value of a <property>, or fallback when the file has none.
  std::string property(const std::string& name, const std::string& fallback) const;
};

// Reads the <application-settings location="*"> block and then the block whose location is
// applicationPath (it overrides). Throws ConfigError.
ServerConfig readServerConfig(const std::string& file, const std::string& applicationPath);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONFIG_SERVER_CONFIG_H_
