// The built-in server's command line, as wthttpd understands it.
#ifndef WT_HTTP_CONFIG_SERVER_OPTIONS_H_
#define WT_HTTP_CONFIG_SERVER_OPTIONS_H_

#include <stdexcept>
#include <string>
#include <vector>

namespace Wt {
namespace http {

// A command line (or its values) the server cannot start with; what() is one line for the user.
class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerOptions {
  bool help = false;            // usage was printed; nothing else is filled in
  std::string docRoot;          // directory, without the static path list
  std::vector<std::string> staticPaths;  // "/p1", "/p2"; empty: any existing file is static
  std::string appRoot;          // "" or ending with "/"
  std::string httpAddress;
  std::string httpPort = "80";  // a number from 0 to 65535
  std::string configFile;       // "" when none is to be read
  bool configRequired = false;  // named by the user: failing to read it is an error
  int threads = -1;             // -1: from the configuration, else a default
  std::string accessLog;        // a file; "" for stdout, "-" disables
  std::string deployPath = "/";  // starts and ends with "/"
};

// Parses argv; prints the usage on stdout for --help. Throws OptionsError.
ServerOptions parseServerOptions(int argc, const char* const* argv);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONFIG_SERVER_OPTIONS_H_
