/*
 * Writes one line per response in the common log format (client address, local time, quoted
 * request line, status and body bytes), either to standard output or to a file opened for
 * appending.
 */
#include "http/AccessLog.h"

#include <ctime>
#include <iostream>
#include <stdexcept>

namespace Wt {
namespace http {

namespace {

// The request line is the client's text: keep it on one line and inside its quotes.
std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Escaping quote and backslash keeps the field from ending early: a"b is written a\"b.
    if (c == '"' || c == '\\')
      out += '\\';
    // Control characters such as a newline become '?', so each request stays on one line.
    if (c < 0x20 || c == 0x7f)
      out += '?';
    else
      out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

AccessLog::AccessLog(const std::string& destination) {
  if (destination.empty()) {
    out_ = &std::cout;
  } else if (destination != "-") {
    file_.open(destination, std::ios::app);
    if (!file_)
      throw std::runtime_error("Cannot open access log (--accesslog) " + destination);
    out_ = &file_;
  }
}

void AccessLog::record(const std::string& clientAddress, const std::string& requestLine,
                       int status, std::size_t bytes) {
  if (!out_)
    return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[64];
  std::strftime(date, sizeof date, "%d/%b/%Y:%H:%M:%S %z", &tm);
  // The lock covers only the write, so concurrent records do not interleave.
  std::lock_guard<std::mutex> lock(mutex_);
  *out_ << clientAddress << " - - [" << date << "] \"" << escaped(requestLine) << "\" " << status << ' '
        << bytes << '\n';
  out_->flush();
}

}  // namespace http
}  // namespace Wt
