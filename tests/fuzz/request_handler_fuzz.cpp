// The request handler with whatever a client may send: the method, the target and the header
// fields come from the input. Whatever the answer, a static file's body must lie inside the file
// it comes from and be exactly the bytes its headers announce.
//
// Input: the first byte picks the method; the rest is lines, the first the target, the others
// "name: value" fields.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "http/files/FileDescriptor.h"
#include "http/RequestHandler.h"
#include "http/sessions/WebController.h"

namespace {

namespace fs = std::filesystem;
using namespace Wt::http;

class StubSession : public Wt::web::SessionBackend {
 public:
  std::string renderPage() override { return "<html></html>"; }
  std::string handleEvents(const std::string&) override { return "{}"; }
  bool alive() const override { return true; }
};

void check(bool condition) {
  if (!condition)
    __builtin_trap();
}

std::string fileContent(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    content[i] = static_cast<char>('a' + i % 26);
  return content;
}

// A document root with a small file (kept in memory), a large one (sent from disk), a text file
// (gzip) and an empty one, made once per process.
struct Fixture {
  fs::path root;
  std::unique_ptr<WebController> controller;
  std::unique_ptr<RequestHandler> handler;

  Fixture() {
    char pattern[] = "/tmp/request-handler-fuzz-XXXXXX";
    root = ::mkdtemp(pattern);
    write("small.png", fileContent(3000));
    write("large.mp3", fileContent(200 * 1024));
    write("style/site.css", fileContent(5000));
    write("empty.txt", "");
    controller = std::make_unique<WebController>(
        [](const Wt::web::EnvironmentData&) { return std::make_unique<StubSession>(); },
        std::chrono::seconds(600));
    RoutingConfig config;
    config.docRoot = root;
    config.resourcesDir = root / "style";
    handler = std::make_unique<RequestHandler>(config, *controller);
  }

  void write(const std::string& relative, const std::string& content) const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << content;
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture();  // outlives every input; the files stay until exit
  return *f;
}

HttpRequest requestFrom(const std::uint8_t* data, std::size_t size) {
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT", "OPTIONS"};
  HttpRequest request;
  request.method = kMethods[size > 0 ? data[0] % 5 : 0];
  std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                   size > 0 ? size - 1 : 0);
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (first) {
      request.target = line;
      first = false;
    } else if (std::size_t colon = line.find(':'); colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ++request.fieldCounts[name];
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));  // as the HTTP parser hands values over
      value.erase(value.find_last_not_of(" \t") + 1);
      request.headers[name] = value;
    }
    start = end + 1;
  }
  if (!request.headers.count("host"))
    request.headers["host"] = "localhost";
  request.clientAddress = "127.0.0.1";
  return request;
}

void checkBodyBounds(const HttpResponse& response) {
  if (response.sharedBody && response.sharedBody->size() > 0) {
    // Built only inside its buffer; the copy lets AddressSanitizer check that again.
    const std::string copy(response.sharedBody->data(), response.sharedBody->size());
    check(copy.size() == response.bodySize());
  }
  if (response.fileBody) {
    struct stat status {};
    check(::fstat(response.fileBody->descriptor(), &status) == 0);
    check(response.fileBody->first() >= 0 && response.fileBody->size() >= 0);
    check(response.fileBody->first() + response.fileBody->size() <= status.st_size);
  }
  if (response.status == 416 || response.status == 304)
    check(response.bodySize() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  HttpResponse response = f.handler->handle(requestFrom(data, size));
  check(response.status >= 100 && response.status <= 599);
  checkBodyBounds(response);
  if (f.controller->sessionCount() > 200)
    f.controller->shutdown();
  return 0;
}
