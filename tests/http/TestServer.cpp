/*
 * Builds the on-disk fixtures and the running fake server that the connector's tests use.
 * ScratchDir makes a unique directory under the system temp directory and deletes it, with
 * everything in it, when destroyed. DocRoot adds a root/ tree of sample files to that directory,
 * plus a secret.txt beside root/ that a symlink inside root/ points to. FakeServer's DocRoot
 * member is built before its constructor body runs, so the files exist before the server binary is
 * launched on root/. The constructor then stores the port that waitForPort returns.
 */
#include "TestServer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the trailing XXXXXX in place, so after the call the buffer holds the name
  // of the created directory.
  std::string pattern = (fs::temp_directory_path() / "http-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // A destructor must not throw, so the error_code overload is used and a failed removal is
  // ignored.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& relative, const std::string& content) const {
  fs::path file = path_ / relative;
  // Any missing parents are created first, so "root/sub/inner.txt" creates root/sub before the
  // file is opened.
  fs::create_directories(file.parent_path());
  // Binary mode writes the bytes exactly as given, including the non-text bytes of logo.png and
  // song.mp3. The temporary stream is closed at the end of the statement.
  std::ofstream(file, std::ios::binary) << content;
}

std::string ScratchDir::writeConfig(const std::string& settings) const {
  // The settings are inserted as raw text, so callers must pass a well-formed XML fragment.
  write("wt_config.xml", "<server><application-settings location=\"*\">" + settings +
                             "</application-settings></server>");
  return (path_ / "wt_config.xml").string();
}

DocRoot::DocRoot() {
  fs::create_directories(path() / "root");
  write("root/page.html", "<!DOCTYPE html><title>static</title>");
  write("root/style.css", css());
  write("root/app.js", "console.log('hi');");
  write("root/data.json", "{\"a\":1}");
  write("root/notes.txt", "notes");
  write("root/logo.png", std::string("\x89PNG\r\n\x1a\n", 8));
  write("root/song.mp3", song());
  write("root/blob.xyz", "blob");
  write("root/sub/inner.txt", "inner");
  write("secret.txt", "secret");
  // The link sits inside root/ but points at secret.txt outside it, which gives tests a path under
  // the document root that leads out of it.
  fs::create_symlink(path() / "secret.txt", path() / "root" / "escape.txt");
}

std::string DocRoot::song() const {
  std::string s;
  // i % 256 cycles through every byte value, so 1000 iterations cover 0..255 three full times and
  // then 0..231, NUL included.
  for (int i = 0; i < 1000; ++i)
    s += static_cast<char>(i % 256);
  return s;
}

std::string DocRoot::css() const {
  std::string s;
  for (int i = 0; i < 100; ++i)
    s += ".rule" + std::to_string(i) + " { color: red; }\n";
  return s;
}

std::unique_ptr<ServerProcess> runFakeServer(const std::vector<std::string>& args) {
  return std::make_unique<ServerProcess>(HTTP_FAKE_SERVER, args);
}

FakeServer::FakeServer(const std::vector<std::string>& extraArgs,
                       const std::string& docRootSuffix) {
  // docRootSuffix is appended to the path string as it is. Port 0 leaves the choice of port to the
  // system, and the real port is learned below.
  std::vector<std::string> args{"--docroot", (docRoot_.path() / "root").string() + docRootSuffix,
                                "--http-address", "127.0.0.1", "--http-port", "0",
                                "--threads", "4"};
  // The quiet access log is added only when the caller did not pass "--accesslog" as an element of
  // its own. The caller's arguments always follow the defaults.
  if (std::find(extraArgs.begin(), extraArgs.end(), "--accesslog") == extraArgs.end())
    args.insert(args.end(), {"--accesslog", "-"});  // keep the test output to the point
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  process_ = runFakeServer(args);
  port_ = process_->waitForPort();
}
