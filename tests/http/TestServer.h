// Fixtures for the connector's integration tests: a scratch document root with one file of each
// kind, and the fake server started on it at 127.0.0.1, port 0.
#ifndef TESTS_HTTP_TEST_SERVER_H_
#define TESTS_HTTP_TEST_SERVER_H_

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& content) const;
  // Writes wt_config.xml with these settings for every application; returns its path.
  std::string writeConfig(const std::string& settings) const;

 private:
  std::filesystem::path path_;
};

// docroot/: page.html, style.css, app.js, data.json, notes.txt, logo.png, song.mp3 (bytes 0..999
// mod 256), blob.xyz, sub/inner.txt, escape.txt -> a file outside the document root.
class DocRoot : public ScratchDir {
 public:
  DocRoot();
  std::string song() const;
  std::string css() const;
};

// The fake server on a scratch document root; extra arguments are appended to the defaults.
class FakeServer {
 public:
  explicit FakeServer(const std::vector<std::string>& extraArgs = {},
                      const std::string& docRootSuffix = "");
  unsigned short port() const { return port_; }
  ServerProcess& process() { return *process_; }
  const DocRoot& docRoot() const { return docRoot_; }

 private:
  DocRoot docRoot_;
  std::unique_ptr<ServerProcess> process_;
  unsigned short port_ = 0;
};

// Runs the fake server with exactly these arguments.
std::unique_ptr<ServerProcess> runFakeServer(const std::vector<std::string>& args);

#endif  // TESTS_HTTP_TEST_SERVER_H_
