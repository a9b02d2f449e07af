/*
 * Reads the server's settings from a wt_config.xml document with pugixml. readServerConfig
 * requires a <server> root. It applies every <application-settings location="*"> block, then every
 * block whose location equals applicationPath, so later blocks override earlier values field by
 * field. applySettings range-checks each numeric setting through readNumber. Any ConfigError is
 * thrown again with the file name in front.
 */
#include "http/config/ServerConfig.h"

#include <cstdlib>
#include <limits>

#include <pugixml.hpp>

namespace Wt {
namespace http {

namespace {

long readNumber(const pugi::xml_node& node, const char* name, long min, long max) {
  std::string text = node.text().get();
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol skips leading whitespace and stops at the first non-digit. Trailing whitespace is
  // skipped here, so "30\n" parses; "30 s", empty text or a value outside [min, max] throws.
  long value = std::strtol(begin, &end, 10);
  while (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r')
    ++end;
  if (end == begin || *end != '\0' || value < min || value > max)
    throw ConfigError(std::string("bad value for <") + name + ">: '" + text + "'");
  return value;
}

void applySettings(const pugi::xml_node& settings, ServerConfig& c) {
  const long maxInt = std::numeric_limits<int>::max();
  if (pugi::xml_node n = settings.child("session-management").child("timeout"))
    c.sessionTimeoutSeconds = static_cast<int>(readNumber(n, "timeout", 1, maxInt));
  if (pugi::xml_node n = settings.child("session-management").child("max-num-sessions"))
    c.maxSessions = static_cast<std::size_t>(readNumber(n, "max-num-sessions", 1, maxInt));
  // The value is in kilobytes: 512 gives 524288 bytes, and the upper bound of 4194304 KB is 4 GB.
  if (pugi::xml_node n = settings.child("max-request-size"))
    c.maxRequestSizeBytes = static_cast<std::size_t>(
        readNumber(n, "max-request-size", 1, 4 * 1024 * 1024)) * 1024;
  if (pugi::xml_node n = settings.child("num-threads"))
    c.numThreads = static_cast<int>(readNumber(n, "num-threads", 1, 1024));
  if (pugi::xml_node n = settings.child("log-file"))
    c.logFile = n.text().get();
  if (pugi::xml_node n = settings.child("log-config"))
    c.logConfig = n.text().get();
  for (pugi::xml_node p : settings.child("properties").children("property")) {
    std::string name = p.attribute("name").value();
    if (name.empty())
      throw ConfigError("<property> without a name");
    // A property name given twice keeps the last value seen, including across the two passes.
    c.properties[name] = p.text().get();
  }
}

}  // namespace

std::string ServerConfig::property(const std::string& name, const std::string& fallback) const {
  auto it = properties.find(name);
  return it == properties.end() ? fallback : it->second;
}

ServerConfig readServerConfig(const std::string& file, const std::string& applicationPath) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(file.c_str());
  if (!parsed)
    throw ConfigError("Cannot read configuration file " + file + ": " + parsed.description());
  pugi::xml_node server = doc.child("server");
  if (!server)
    throw ConfigError("Configuration file " + file + " has no <server> element");
  ServerConfig config;
  try {
    for (pugi::xml_node s : server.children("application-settings"))
      if (std::string(s.attribute("location").value()) == "*")
        applySettings(s, config);
    // A second pass after all wildcard blocks lets the application's block override them wherever
    // it stands in the file; an empty applicationPath skips this pass.
    for (pugi::xml_node s : server.children("application-settings"))
      if (!applicationPath.empty() && s.attribute("location").value() == applicationPath)
        applySettings(s, config);
  } catch (const ConfigError& e) {
    throw ConfigError("Configuration file " + file + ": " + e.what());
  }
  return config;
}

}  // namespace http
}  // namespace Wt
