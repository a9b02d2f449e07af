/*
 * Starts the server binary as a forked child with its stdout and stderr redirected into two pipes,
 * and runs one reader thread per pipe that splits the bytes into lines. Both readers append to
 * vectors guarded by one mutex and notify a single condition variable for each line and again when
 * their pipe reaches end of file. Every wait method blocks on that variable with a predicate over
 * the collected lines and the two closed flags, so a wait also ends once the child has closed its
 * output. waitForExit reaps the child only after both pipes have closed, and the destructor kills
 * and reaps a child that was never reaped before joining the readers.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include <gtest/gtest.h>

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& args) {
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps all four pipe ends from reaching the exec'd binary. Without it, a stray write
  // end in the child would keep the readers from ever seeing end of file.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // dup2 does not copy the close-on-exec flag, so descriptors 1 and 2 stay open across execv
    // while the original pipe descriptors close.
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the duplicated parent's exit handlers and buffers,
    // and the parent later sees exit status 127.
    _exit(127);
  }
  // The parent must drop its write ends, or read() in the readers would never return 0, because
  // the parent itself would still count as a writer.
  close(outPipe[1]);
  close(errPipe[1]);
  outReader_ = std::thread([this, fd = outPipe[0]] { readLines(fd, out_, outClosed_); });
  errReader_ = std::thread([this, fd = errPipe[0]] { readLines(fd, err_, errClosed_); });
}

ServerProcess::~ServerProcess() {
  // exitStatus_ is set only by a successful waitForExit, so a child that was never reaped is
  // killed here before the reader threads are joined.
  if (!exitStatus_) {
    kill(pid_, SIGKILL);
    waitForExit();
  }
  outReader_.join();
  errReader_.join();
}

// Bytes without a newline wait in pending until one arrives, and any remainder becomes a last line
// at end of file. For example, chunks "ab" and "c\nd" give "abc" at once and "d" at end of file.
// closed is set under the mutex so waiters see it together with the final line.
void ServerProcess::readLines(int fd, std::vector<std::string>& lines, bool& closed) {
  std::string pending;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines.push_back(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      changed_.notify_all();
    }
  }
  close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pending.empty())
    lines.push_back(pending);
  closed = true;
  changed_.notify_all();
}

std::optional<std::string> ServerProcess::waitForLine(const std::regex& pattern,
                                                      std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<std::string> found;
  auto search = [&] {
    for (const auto* lines : {&err_, &out_})
      for (const std::string& line : *lines) {
        std::smatch m;
        if (std::regex_search(line, m, pattern)) {
          found = m.size() > 1 ? m[1].str() : m[0].str();
          return true;
        }
      }
    return outClosed_ && errClosed_;
  };
  changed_.wait_for(lock, timeout, search);
  return found;
}

namespace {

std::size_t countMatching(const std::vector<std::string>& lines, const std::regex& pattern) {
  std::size_t n = 0;
  for (const std::string& line : lines)
    n += std::regex_search(line, pattern) ? 1 : 0;
  return n;
}

}  // namespace

std::size_t ServerProcess::countStderrLines(const std::regex& pattern) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return countMatching(err_, pattern);
}

bool ServerProcess::waitForStderrLines(const std::regex& pattern, std::size_t count,
                                       std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait ends on enough matches or once stderr closes. The count is taken again afterwards, so
  // a closed stream with too few lines returns false.
  changed_.wait_for(lock, timeout,
                    [&] { return countMatching(err_, pattern) >= count || errClosed_; });
  return countMatching(err_, pattern) >= count;
}

unsigned short ServerProcess::waitForPort(std::chrono::seconds timeout) {
  std::optional<std::string> port = waitForLine(std::regex("listening on \\S+:(\\d+)"), timeout);
  // Uses EXPECT rather than ASSERT because the method must return a value; without a port it
  // returns 0.
  EXPECT_TRUE(port) << "the server reported no port; stderr:\n"
                    << ::testing::PrintToString(stderrLines());
  return port ? static_cast<unsigned short>(std::stoi(*port)) : 0;
}

void ServerProcess::signal(int signo) { kill(pid_, signo); }

std::optional<int> ServerProcess::waitForExit(std::chrono::seconds timeout) {
  if (exitStatus_)
    return exitStatus_;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The child is reaped only once both pipes are at end of file. On timeout the child stays
    // unreaped, so a later call or the destructor can still reap it.
    if (!changed_.wait_for(lock, timeout, [this] { return outClosed_ && errClosed_; }))
      return std::nullopt;
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // A normal exit gives its own code. A death by signal gives 128 plus the signal number; for
  // example, SIGKILL (9) gives 137.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitStatus_;
}

std::vector<std::string> ServerProcess::stderrLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

std::vector<std::string> ServerProcess::stdoutLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}
