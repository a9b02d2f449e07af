/*
 * WLogger decides per type whether to log, and WLogEntry collects a message through operator<< and
 * writes it as one line when it is destroyed. An entry whose type is not logged carries a null
 * logger and does nothing. Each line holds a timestamp, the process id, the session (or "-"), the
 * type and the quoted message. Escaping keeps each entry on a single line.
 */
#include <Wt/WLogger>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <unistd.h>

#include <Wt/WException>
#include <Wt/WString>

#include "core/Utf8.h"

namespace Wt {

namespace {

// Local time with microseconds, such as "2000-Jan-01 12:00:00.000042" in form.
std::string timestamp() {
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const long micros = static_cast<long>(
      duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%b-%d %H:%M:%S", &local);
  char full[48];
  std::snprintf(full, sizeof full, "%s.%06ld", date, micros);
  return full;
}

// Browser-sent values end up in entries; a 100 KB path is not worth logging whole.
const std::size_t kMaxValueBytes = 1024;

std::string cutToLength(const std::string& value) {
  if (value.size() <= kMaxValueBytes) return value;
  std::size_t keep = kMaxValueBytes;
  while (keep > 0 && (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80) --keep;
  return value.substr(0, keep) + "…[cut " + std::to_string(value.size() - keep) + " bytes]";
}

void appendHexEscape(std::string& out, const char* prefix, unsigned code, int digits) {
  char escape[12];
  std::snprintf(escape, sizeof escape, "%s%0*X", prefix, digits, code);
  out += escape;
}

// One entry is one line, whatever its values hold: control characters (C0, DEL, C1) and the
// Unicode line and paragraph separators become visible escapes, so no value can start a forged
// line; invalid UTF-8 becomes U+FFFD; all other text stays as it is.
std::string escapedForLine(const std::string& text) {
  // Sanitizing first means the byte tests below only ever see valid sequences.
  const std::string valid = core::sanitizeUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    const unsigned char next = i + 1 < valid.size() ? valid[i + 1] : 0;
    const unsigned char third = i + 2 < valid.size() ? valid[i + 2] : 0;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      appendHexEscape(out, "\\x", c, 2);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      appendHexEscape(out, "\\u", next, 4);
      i += 1;
    } else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
      // E2 80 A8 and E2 80 A9 are U+2028 and U+2029: 0x2000 + (0xA8 - 0x80) = 0x2028.
      appendHexEscape(out, "\\u", 0x2000 + (third - 0x80), 4);
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Doubles embedded quotes, so say "hi" becomes "say ""hi""".
std::string quoted(const std::string& message) {
  std::string out = "\"";
  for (char c : message) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

}  // namespace

WLogEntry::WLogEntry(const WLogger* logger, const std::string& session, const std::string& type)
    : logger_(logger), session_(session), type_(type) {}

WLogEntry::WLogEntry(WLogEntry&& other) noexcept
    : logger_(other.logger_),
      session_(std::move(other.session_)),
      type_(std::move(other.type_)),
      message_(std::move(other.message_)) {
  // The moved-from entry loses its logger, so only the destination writes the line.
  other.logger_ = nullptr;
}

WLogEntry::~WLogEntry() {
  // The line is written at destruction, so "log("info") << x" writes at the end of that full
  // expression.
  if (logger_) logger_->writeLine(session_, type_, message_.str());
}

WLogEntry& WLogEntry::operator<<(const char* s) { return *this << std::string(s); }
WLogEntry& WLogEntry::operator<<(const std::string& s) {
  // Entries that are not logged skip all formatting.
  if (logger_) message_ << cutToLength(s);
  return *this;
}
WLogEntry& WLogEntry::operator<<(const WString& s) {
  if (logger_) message_ << cutToLength(s.toUTF8());
  return *this;
}
WLogEntry& WLogEntry::operator<<(char c) { if (logger_) message_ << c; return *this; }
WLogEntry& WLogEntry::operator<<(int n) { if (logger_) message_ << n; return *this; }
WLogEntry& WLogEntry::operator<<(unsigned n) { if (logger_) message_ << n; return *this; }
WLogEntry& WLogEntry::operator<<(long n) { if (logger_) message_ << n; return *this; }
WLogEntry& WLogEntry::operator<<(unsigned long n) { if (logger_) message_ << n; return *this; }
WLogEntry& WLogEntry::operator<<(long long n) { if (logger_) message_ << n; return *this; }
WLogEntry& WLogEntry::operator<<(unsigned long long n) {
  if (logger_) message_ << n;
  return *this;
}
WLogEntry& WLogEntry::operator<<(double d) { if (logger_) message_ << d; return *this; }

// The default rules log every type except debug.
WLogger::WLogger() : out_(&std::cerr) { configure("* -debug"); }

WLogger::~WLogger() = default;

void WLogger::setStream(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out_ = &out;
  file_.reset();
}

void WLogger::setFile(const std::string& path) {
  auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::app);
  // The file is opened before locking; if it fails, the current stream stays in use.
  if (!*file) throw WException("WLogger: cannot open log file '" + path + "'");
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = std::move(file);
  out_ = file_.get();
}

void WLogger::configure(const std::string& rules) {
  std::vector<Rule> parsed;
  std::istringstream words(rules);
  std::string word;
  while (words >> word) {
    Rule rule{true, word};
    // A word without a sign includes its type. Since logging() takes the last matching rule, later
    // words override earlier ones.
    if (word[0] == '-' || word[0] == '+') {
      rule.include = word[0] == '+';
      rule.type = word.substr(1);
    }
    const std::size_t colon = rule.type.find(':');
    if (colon != std::string::npos) {
      // Lines carry no scope, so only scope "*" can apply to them.
      if (rule.type.substr(colon + 1) != "*") continue;
      rule.type.erase(colon);
    }
    parsed.push_back(rule);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  rules_ = std::move(parsed);
}

bool WLogger::logging(const std::string& type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  bool result = false;
  for (const Rule& rule : rules_)
    if (rule.type == "*" || rule.type == type) result = rule.include;
  return result;
}

WLogEntry WLogger::entry(const std::string& type, const std::string& session) const {
  return WLogEntry(logging(type) ? this : nullptr, session, type);
}

void WLogger::writeLine(const std::string& session, const std::string& type,
                        const std::string& message) const {
  const std::string line = "[" + timestamp() + "] " + std::to_string(getpid()) + " " +
                           (session.empty() ? "-" : "[" + escapedForLine(session) + "]") +
                           " [" + escapedForLine(type) + "] " +
                           quoted(escapedForLine(message)) + "\n";
  // The line is built outside the lock, and the whole line is written under it, so lines from
  // concurrent entries do not interleave.
  std::lock_guard<std::mutex> lock(mutex_);
  *out_ << line << std::flush;
}

}  // namespace Wt
