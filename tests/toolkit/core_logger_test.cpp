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

// getline strips each '\n', and a final newline does not produce an empty last element.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Matches the bracketed timestamp: year, three-letter month, day, then time with six fractional
// digits, followed by a space.
const std::string kStamp = R"(\[\d{4}-[A-Z][a-z]{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\] )";

TEST(CoreLogger, WritesOneLineWithTimePidSessionTypeAndQuotedMessage) {
  std::ostringstream out;
  WLogger logger;
  logger.setStream(out);

  // Every value inserted joins one quoted message; inner double quotes are doubled, numbers appear
  // plainly, and a WString is written as UTF-8.
  logger.entry("info") << "say \"hi\" " << 42 << ' ' << 2.5 << ' ' << Wt::WString::fromUTF8("ż");
  // A session argument shows as "[/ abc123]" where a line without one has "-"; an empty message is
  // still written as "".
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

TEST(CoreLogger, ControlCharactersInAnyFieldShowAsEscapesAndTheEntryStaysOneLine) {
  struct Case {
    std::string value;
    std::string written;  // between the quotes
  };
  const Case cases[] = {
      {"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
      {"\x1b[2J\x7f\x01", "\\x1B[2J\\x7F\\x01"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\xc2\x85next \xe2\x80\xa8line \xe2\x80\xa9para", "\\u0085next \\u2028line \\u2029para"},
      {"ż \xe2\x80\xa6 \xf0\x9f\x8e\xb5 \\n", "ż … \xf0\x9f\x8e\xb5 \\n"},  // kept as they are
      {"bad \xff\xc3", "bad \xef\xbf\xbd\xef\xbf\xbd"},                      // U+FFFD each
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    WLogger logger;
    logger.setStream(out);
    // The session field contains a newline too, and the WString entry ends with a '\n' character,
    // all of which must be escaped.
    logger.entry("info", "/ s\n1") << c.value;
    logger.entry("info") << Wt::WString::fromUTF8(c.value) << '\n' << "end";
    const std::vector<std::string> written = lines(out.str());
    // Exactly two lines proves that no raw line break escaped from either entry.
    ASSERT_EQ(written.size(), 2u) << out.str();
    EXPECT_NE(written[0].find("[/ s\\n1] [info] \"" + c.written + "\""),
              std::string::npos)
        << written[0];
    EXPECT_NE(written[1].find("\"" + c.written + "\\nend\""), std::string::npos) << written[1];
  }
}

TEST(CoreLogger, LongValuesKeepTheirHeadAndSayHowMuchWasCut) {
  std::ostringstream out;
  WLogger logger;
  logger.setStream(out);
  // 100 × 1024 = 102400 bytes, of which 1024 are kept, so 102400 - 1024 = 101376 are reported cut.
  // Each value is limited on its own, so the 1024 'y' characters that follow stay whole.
  const std::string huge(100 * 1024, 'x');
  logger.entry("warning") << "path: '" << huge << "' and '" << std::string(1024, 'y') << "'";
  // A two-byte character across the limit goes as a whole.
  logger.entry("warning") << std::string(1023, 'z') + "żż";

  const std::vector<std::string> written = lines(out.str());
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[0].find("\"path: '" + std::string(1024, 'x') + "…[cut 101376 bytes]' and '" +
                            std::string(1024, 'y') + "'\""),
            std::string::npos);
  EXPECT_NE(written[1].find("\"" + std::string(1023, 'z') + "…[cut 4 bytes]\""),
            std::string::npos)
      << written[1];
}

TEST(CoreLogger, RulesDecideWhichTypesAreWritten) {
  struct Case {
    std::string rules;
    std::vector<std::string> logged;
    std::vector<std::string> dropped;
  };
  // Rules are space-separated: "*" enables every type, "-type" removes one, a later plain type
  // adds it back, "-info:WebRequest" leaves info logged in general, and empty rules log nothing.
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
  // With no configure call, debug is dropped and produces no output at all, not even a line break.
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
  // 8 × 200 = 1600 lines, each matching the full shape, shows no entry was split or merged with
  // another.
  ASSERT_EQ(written.size(), static_cast<std::size_t>(kThreads * kEntries));
  const std::regex shape(kStamp + R"(\d+ - \[info\] "thread \d+ entry \d+ end")");
  for (const std::string& line : written) ASSERT_TRUE(std::regex_match(line, shape)) << line;
}

TEST(CoreLogger, FreeLogUsesTheSessionOfThisThreadElseTheServerLogger) {
  std::ostringstream sessionOut, serverOut;
  WLogger sessionLogger;
  sessionLogger.setStream(sessionOut);
  // The server logger is global, so it is pointed back at std::cerr before `serverOut` goes out of
  // scope.
  Wt::core::serverLogger().setStream(serverOut);
  {
    // Scope installs the session for this thread until the block ends; the free log in it goes to
    // `sessionLogger` with "[/ s1]", and the one after it goes to the server logger.
    const Wt::core::SessionContext session(nullptr, nullptr, nullptr, "/ s1", sessionLogger);
    Wt::core::SessionContext::Scope scope(session);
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
  // The failed open throws, and entries still go to the stream set earlier.
  EXPECT_THROW(logger.setFile("/nonexistent-dir/x.log"), Wt::WException);
  logger.entry("info") << "still here";
  EXPECT_NE(out.str().find("still here"), std::string::npos);
}

}  // namespace
