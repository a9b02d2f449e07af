// A server binary run as a child process: its output is collected line by line, and the tests
// wait for lines (such as the port it reports) instead of sleeping.
#ifndef TESTS_HTTP_SERVER_PROCESS_H_
#define TESTS_HTTP_SERVER_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

class ServerProcess {
 public:
  // Starts binary with args (argv[0] is added).
  ServerProcess(const std::string& binary, const std::vector<std::string>& args);
  ~ServerProcess();  // kills the child if it still runs
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Waits for "listening on <address>:<port>" and returns the port; fails the test on timeout.
  unsigned short waitForPort(std::chrono::seconds timeout = std::chrono::seconds(10));
  // The first submatch of the first line (stdout or stderr) matching pattern, once one arrives.
  std::optional<std::string> waitForLine(const std::regex& pattern,
                                         std::chrono::milliseconds timeout);
  // How many stderr lines match pattern so far.
  std::size_t countStderrLines(const std::regex& pattern) const;
  // Waits until that count reaches count; false on timeout or once the server has closed its
  // output (it is gone).
  bool waitForStderrLines(const std::regex& pattern, std::size_t count,
                          std::chrono::milliseconds timeout);
  void signal(int signo);
  // The exit status once the child exits, or nothing on timeout.
  std::optional<int> waitForExit(std::chrono::seconds timeout = std::chrono::seconds(15));

  std::vector<std::string> stderrLines() const;
  std::vector<std::string> stdoutLines() const;

 private:
  void readLines(int fd, std::vector<std::string>& lines, bool& closed);

  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> out_, err_;
  bool outClosed_ = false, errClosed_ = false;
  std::thread outReader_, errReader_;
};

#endif  // TESTS_HTTP_SERVER_PROCESS_H_
