/*
 * Turns the wthttpd command line into ServerOptions using Boost.Program_options.
 * parseServerOptions parses argv, and for --help it prints the options and returns. Otherwise
 * fillOptions checks each value in turn: the docroot and its static path list, address and port,
 * thread count, application root and access log, the deployment path, and then which configuration
 * file to read. Every failure, parser errors included, surfaces as OptionsError.
 */
#include "http/config/ServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/program_options.hpp>

namespace po = boost::program_options;

namespace Wt {
namespace http {

namespace {

const char* const kDefaultConfigFile = "/etc/wt/wt_config.xml";

po::options_description describeOptions() {
  po::options_description d("General options");
  d.add_options()
      ("help,h", "produce help message")
      ("threads,t", po::value<int>()->default_value(-1),
       "number of worker threads (-1: num-threads from the configuration, else a default)")
      ("docroot", po::value<std::string>(),
       "document root for static files, optionally followed by a comma-separated list of "
       "paths with static files (even if they are within the deployment path), after a ';' "
       "(e.g. --docroot=\".;/favicon.ico,/resources,/style\")")
      ("approot", po::value<std::string>(),
       "application root for private support files; if unspecified, $WT_APP_ROOT or else "
       "the current working directory")
      ("accesslog", po::value<std::string>(),
       "access log file (defaults to stdout); '-' disables access logging")
      ("deploy-path", po::value<std::string>()->default_value("/"),
       "location for deployment")
      ("config,c", po::value<std::string>(),
       "location of wt_config.xml; if unspecified, $WT_CONFIG_XML or else /etc/wt/wt_config.xml")
      ("http-address", po::value<std::string>(), "IPv4 (e.g. 0.0.0.0) or IPv6 address (e.g. ::)")
      ("http-port", po::value<std::string>()->default_value("80"), "HTTP port (e.g. 80)");
  return d;
}

// An empty path stays empty; "/app" becomes "/app/".
std::string withTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path;
}

void parseDocRoot(const std::string& value, ServerOptions& o) {
  const char* const format =
      "Document root (--docroot) should be of format path[;./p1[,p2[,...]]]";
  std::vector<std::string> parts;
  // Example: ".;/favicon.ico,/resources/" gives docRoot "." and static paths "/favicon.ico" and
  // "/resources"; a second ';' is refused.
  boost::split(parts, value, boost::is_any_of(";"));
  if (value.empty() || parts.size() > 2 || parts[0].empty())
    throw OptionsError(format);
  o.docRoot = parts[0];
  if (parts.size() == 2) {
    std::vector<std::string> paths;
    boost::split(paths, parts[1], boost::is_any_of(","));
    for (std::string& p : paths) {
      // Trailing slashes are stripped, but a lone "/" is kept. An empty entry, as from "a,,b" or a
      // trailing comma, or one without a leading slash, rejects the whole option.
      while (p.size() > 1 && p.back() == '/')
        p.pop_back();
      if (p.empty() || p[0] != '/')
        throw OptionsError(format);
      o.staticPaths.push_back(p);
    }
  }
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined counts as not a directory instead
  // of throwing.
  if (!std::filesystem::is_directory(o.docRoot, ec))
    throw OptionsError("Document root (--docroot) is not a directory: " + o.docRoot);
}

// A port the resolver would otherwise take modulo 65536, or as a service name.
std::string checkedPort(const std::string& value) {
  unsigned long port = 0;
  const char* end = value.data() + value.size();
  // from_chars takes digits only, so "+80", " 80", "http" and "65536" are all refused; the text is
  // returned unchanged.
  std::from_chars_result parsed = std::from_chars(value.data(), end, port);
  if (value.empty() || parsed.ec != std::errc() || parsed.ptr != end || port > 65535)
    throw OptionsError("HTTP port (--http-port) must be a number from 0 to 65535: " + value);
  return value;
}

void chooseConfigFile(const po::variables_map& vm, ServerOptions& o) {
  // A file named by --config or WT_CONFIG_XML must be readable later. The default path is used
  // only if it exists; otherwise configFile stays empty.
  if (vm.count("config")) {
    o.configFile = vm["config"].as<std::string>();
    o.configRequired = true;
  } else if (const char* env = std::getenv("WT_CONFIG_XML")) {
    o.configFile = env;
    o.configRequired = true;
  } else {
    std::error_code ec;
    if (std::filesystem::exists(kDefaultConfigFile, ec))
      o.configFile = kDefaultConfigFile;
  }
}

void fillOptions(const po::variables_map& vm, ServerOptions& o) {
  if (!vm.count("docroot"))
    throw OptionsError("Document root (--docroot) is required");
  parseDocRoot(vm["docroot"].as<std::string>(), o);
  if (!vm.count("http-address"))
    throw OptionsError("Specify http-address (--http-address), e.g. 0.0.0.0");
  o.httpAddress = vm["http-address"].as<std::string>();
  o.httpPort = checkedPort(vm["http-port"].as<std::string>());
  o.threads = vm["threads"].as<int>();
  // -1 leaves the count to the configuration; 0 and anything below -1 are refused.
  if (o.threads == 0 || o.threads < -1)
    throw OptionsError("Number of threads (--threads) must be positive or -1");
  if (vm.count("approot"))
    o.appRoot = withTrailingSlash(vm["approot"].as<std::string>());
  else if (const char* env = std::getenv("WT_APP_ROOT"))
    o.appRoot = withTrailingSlash(env);
  if (vm.count("accesslog"))
    o.accessLog = vm["accesslog"].as<std::string>();
  // An empty value stays empty, and "app" becomes "app/"; both are then refused for lacking a
  // leading '/'.
  o.deployPath = withTrailingSlash(vm["deploy-path"].as<std::string>());
  if (o.deployPath.empty() || o.deployPath[0] != '/')
    throw OptionsError("Deployment path (--deploy-path) must start with '/'");
  chooseConfigFile(vm, o);
}

}  // namespace

ServerOptions parseServerOptions(int argc, const char* const* argv) {
  po::options_description description = describeOptions();
  po::variables_map vm;
  try {
    po::store(po::parse_command_line(argc, argv, description), vm);
    // notify may also throw po::error, which is translated the same way.
    po::notify(vm);
  } catch (const po::error& e) {
    throw OptionsError(std::string("Error parsing command line: ") + e.what());
  }
  ServerOptions o;
  // Returns before any check, so --help works without --docroot or --http-address.
  if (vm.count("help")) {
    std::cout << description << std::endl;
    o.help = true;
    return o;
  }
  fillOptions(vm, o);
  return o;
}

}  // namespace http
}  // namespace Wt
