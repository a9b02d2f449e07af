// The access log: the client's request line, whatever it holds, stays one line of the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "http/connection/AccessLog.h"

namespace {

namespace fs = std::filesystem;

// The lines written to a fresh access log file by one record per request line.
std::vector<std::string> loggedLines(const std::vector<std::string>& requestLines) {
  // The process id in the file name keeps parallel test runs from sharing a file. Removing it
  // first clears anything a crashed run left behind.
  const fs::path file =
      fs::temp_directory_path() / ("access-log-test-" + std::to_string(getpid()) + ".log");
  fs::remove(file);
  {
    // The inner scope ends the log's life before the file is read back. The test relies on
    // everything being written by then.
    Wt::http::AccessLog log(file.string());
    // Every record uses the same client, status 200 and size 5. quotedRequest uses the trailing '"
    // 200 5' to find where the quoted part ends.
    for (const std::string& line : requestLines) log.record("10.0.0.1", line, 200, 5);
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove(file);
  return lines;
}

// The request line as the log quotes it.
std::string quotedRequest(const std::string& line) {
  // Searching backwards for the closing quote followed by " 200 5" finds the true end, even when
  // the request itself contains escaped quotes.
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind("\" 200 5");
  return open == std::string::npos || close == std::string::npos
             ? "<no request in: " + line + ">"
             : line.substr(open + 1, close - open - 1);
}

TEST(HttpAccessLog, RequestLineIsEscapedOntoOneLine) {
  struct Case {
    std::string requestLine;
    std::string written;
  };
  // The expected escapes: CR LF become \x0d\x0a, a quote becomes \", a backslash is doubled, and
  // DEL, ESC and every non-ASCII byte are written as lowercase hex.
  const std::vector<Case> cases = {
      {"GET /notes.txt HTTP/1.1", "GET /notes.txt HTTP/1.1"},
      {"GET /a\r\n127.0.0.1 - - [forged] \"GET / HTTP/1.1\" 200 1 HTTP/1.1",
       "GET /a\\x0d\\x0a127.0.0.1 - - [forged] \\\"GET / HTTP/1.1\\\" 200 1 HTTP/1.1"},
      {"GET /\x1b[2J\x7f\\ HTTP/1.1", "GET /\\x1b[2J\\x7f\\\\ HTTP/1.1"},
      {"GET /\xc5\xbc\xff HTTP/1.1", "GET /\\xc5\\xbc\\xff HTTP/1.1"},
  };
  std::vector<std::string> requestLines;
  for (const Case& c : cases) requestLines.push_back(c.requestLine);
  const std::vector<std::string> lines = loggedLines(requestLines);
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each line starts with the client address, which proves that no forged record began a line of
    // its own.
    EXPECT_EQ(lines[i].rfind("10.0.0.1 - - [", 0), 0u) << lines[i];
    EXPECT_EQ(quotedRequest(lines[i]), cases[i].written);
  }
}

TEST(HttpAccessLog, LongRequestLineKeepsItsHeadAndSaysHowMuchWasCut) {
  // The request line is 4 + 8001 + 9 = 8014 bytes. The log keeps "GET /" plus 1019 'a's, 1024
  // bytes in all, so 8014 - 1024 = 6990 bytes are reported as cut.
  const std::string target = "/" + std::string(8000, 'a');
  const std::vector<std::string> lines = loggedLines({"GET " + target + " HTTP/1.1"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(quotedRequest(lines[0]),
            "GET /" + std::string(1019, 'a') + "...[cut 6990 bytes]");
}

}  // namespace
