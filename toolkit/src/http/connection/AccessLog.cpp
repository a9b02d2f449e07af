#include "http/connection/AccessLog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <stdexcept>

namespace Wt {
namespace http {

namespace {

// A longer request line keeps its head; the whole of it is no use in a log line.
const std::size_t kMaxRequestLineBytes = 1024;

// The request line is the client's text: keep it on one line and inside its quotes. As in
// Apache's log, every byte outside printable ASCII shows as \xhh, so the file stays ASCII and
// each response is exactly one line.
std::string escaped(const std::string& text) {
  const std::size_t kept = std::min(text.size(), kMaxRequestLineBytes);
  std::string out;
  out.reserve(kept);
  for (unsigned char c : text.substr(0, kept)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (kept < text.size())
    out += "...[cut " + std::to_string(text.size() - kept) + " bytes]";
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
  std::lock_guard<std::mutex> lock(mutex_);
  *out_ << clientAddress << " - - [" << date << "] \"" << escaped(requestLine) << "\" " << status << ' '
        << bytes << '\n';
  out_->flush();
}

}  // namespace http
}  // namespace Wt
