// Log lines: their exact shape, filtering rules, and integrity under concurrent writers.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include <Wt/WException>
#include <Wt/WLogger>
#include <Wt/WString>

#include "core/CurrentSession.h"
#include "core/ServerLog.h"

namespace {

using Wt::WLogger;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

const std::string kStamp = R"(\[\d{4}-[A-Z][a-z]{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\] )";

TEST(CoreLogger, WritesOneLineWithTimePidSessionTypeAndQuotedMessage) {
  std::ostringstream out;
  WLogger logger;
  logger.setStream(out);

  logger.entry("info") << "say \"hi\" " << 42 << ' ' << 2.5 << ' ' << Wt::WString::fromUTF8("ż");
  logger.entry("notice", "/ abc123") << "";

  const std::vector<std::string> written = lines(out.str());
  ASSERT_EQ(written.size(), 2u);
  const std::string pid = std::to_string(getpid());
  EXPECT_TRUE(std::regex_match(written[0],
                               std::regex(kStamp + pid + R"( - \[info\] "say ""hi"" 42 2\.5 ż")")))
      << written[0];
  EXPECT_TRUE(std::regex_match(written[1],
                               std::regex(kStamp + pid + R"( \[/ abc123\] \[notice\] "")")))
      << written[1];
}

TEST(CoreLogger, RulesDecideWhichTypesAreWritten) {
  struct Case {
    std::string rules;
    std::vector<std::string> logged;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {"* -debug", {"info", "error", "notice", "secure"}, {"debug"}},
      {"error fatal", {"error", "fatal"}, {"info", "debug"}},
      {"* -info -debug debug", {"debug", "error"}, {"info"}},
      {"* -info:WebRequest", {"info"}, {}},
      {"", {}, {"info", "error"}},
  };
  for (const Case& c : cases) {
    WLogger logger;
    logger.configure(c.rules);
    for (const std::string& type : c.logged) EXPECT_TRUE(logger.logging(type)) << c.rules << type;
    for (const std::string& type : c.dropped)
      EXPECT_FALSE(logger.logging(type)) << c.rules << type;
  }
}

TEST(CoreLogger, DroppedTypesWriteNothing) {
  std::ostringstream out;
  WLogger logger;
  logger.setStream(out);
  logger.entry("debug") << "hidden";
  EXPECT_EQ(out.str(), "");
}

TEST(CoreLogger, ConcurrentEntriesNeverInterleave) {
  std::ostringstream out;
  WLogger logger;
  logger.setStream(out);
  const int kThreads = 8, kEntries = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kEntries; ++i)
        logger.entry("info") << "thread " << t << " entry " << i << " end";
    });
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> written = lines(out.str());
  ASSERT_EQ(written.size(), static_cast<std::size_t>(kThreads * kEntries));
  const std::regex shape(kStamp + R"(\d+ - \[info\] "thread \d+ entry \d+ end")");
  for (const std::string& line : written) ASSERT_TRUE(std::regex_match(line, shape)) << line;
}

TEST(CoreLogger, FreeLogUsesTheSessionOfThisThreadElseTheServerLogger) {
  std::ostringstream sessionOut, serverOut;
  WLogger sessionLogger;
  sessionLogger.setStream(sessionOut);
  Wt::core::serverLogger().setStream(serverOut);
  {
    Wt::core::SessionLogScope scope(sessionLogger, "/ s1");
    Wt::log("info") << "in session";
  }
  Wt::log("info") << "outside";
  Wt::core::serverLogger().setStream(std::cerr);

  EXPECT_NE(sessionOut.str().find("[/ s1] [info] \"in session\""), std::string::npos);
  EXPECT_NE(serverOut.str().find(" - [info] \"outside\""), std::string::npos);
  EXPECT_EQ(sessionOut.str().find("outside"), std::string::npos);
}

TEST(CoreLogger, UnopenableFileIsAnErrorAndKeepsTheStream) {
  std::ostringstream out;
  WLogger logger;
  logger.setStream(out);
  EXPECT_THROW(logger.setFile("/nonexistent-dir/x.log"), Wt::WException);
  logger.entry("info") << "still here";
  EXPECT_NE(out.str().find("still here"), std::string::npos);
}

}  // namespace
