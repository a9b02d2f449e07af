// Range and If-Range values from the input, read on their own against any size and served
// against files of a few sizes. Whatever the values, a slice lies inside its representation and
// a response carries exactly the bytes its headers announce.
//
// Input: 8 bytes of size and 1 of shift (the parser's representation is size >> shift), 1 byte
// of flags (bit 0: ask for gzip, bit 1: a text file's name), then the Range value, then after a
// newline the If-Range value; "ETAG" and "DATE" there stand for the file's own validators.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/files/ByteRange.h"
#include "http/files/DocumentRoot.h"
#include "http/files/FileDescriptor.h"
#include "http/files/StaticFiles.h"

namespace {

using namespace Wt::http;

void check(bool condition) {
  if (!condition)
    __builtin_trap();
}

struct TestFile {
  std::string content;
  OpenFile open;
};

// Empty, one byte, kept in memory, and sent from the file; unlinked at once, open until exit.
TestFile makeFile(std::size_t size) {
  TestFile file;
  for (std::size_t i = 0; i < size; ++i)
    file.content += static_cast<char>('a' + i % 26);
  char name[] = "/tmp/range-fuzz-XXXXXX";
  int fd = ::mkstemp(name);
  check(fd >= 0);
  ::unlink(name);
  check(::write(fd, file.content.data(), size) == static_cast<ssize_t>(size));
  file.open.descriptor = std::make_shared<const FileDescriptor>(fd);
  check(::fstat(fd, &file.open.status) == 0);
  return file;
}

struct Fixture {
  std::vector<TestFile> files;
  StaticFiles server;

  Fixture() {
    for (std::size_t size : {0, 1, 1000, 70000})
      files.push_back(makeFile(size));
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture();  // outlives every input
  return *f;
}

std::string headerOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [field, value] : response.headers)
    if (field == name)
      return value;
  return "";
}

void checkSelection(std::string_view range, long long size) {
  const ByteRange r = ByteRange::select(range, size);
  if (r.outcome == ByteRange::Outcome::Part)
    check(r.first >= 0 && r.length > 0 && r.first <= size - r.length);
  else
    check(r.first == 0 && r.length == 0);
}

std::string bodyOf(const HttpResponse& response, const TestFile& file) {
  if (response.sharedBody)
    return std::string(response.sharedBody->data(), response.sharedBody->size());
  if (response.fileBody) {
    const FileBytes& bytes = *response.fileBody;
    check(bytes.first() >= 0 && bytes.size() >= 0 &&
          bytes.first() + bytes.size() <= static_cast<long long>(file.content.size()));
    return file.content.substr(bytes.first(), bytes.size());
  }
  return response.body;
}

void checkServed(const HttpResponse& response, const TestFile& file) {
  const long long size = static_cast<long long>(file.content.size());
  const std::string body = bodyOf(response, file);
  const std::string contentRange = headerOf(response, "Content-Range");
  check(response.bodySize() == body.size());
  if (response.status == 206) {
    long long first = -1, last = -1, total = -1;
    check(std::sscanf(contentRange.c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) == 3);
    check(total == size && first >= 0 && first <= last && last < size);
    check(body == file.content.substr(first, last - first + 1));
  } else if (response.status == 416) {
    check(contentRange == "bytes */" + std::to_string(size) && body.empty());
  } else {
    check(response.status == 200 && contentRange.empty());
    check(!headerOf(response, "Content-Encoding").empty() || body == file.content);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10)
    return 0;
  std::uint64_t raw = 0;
  std::memcpy(&raw, data, sizeof raw);
  const long long representation = static_cast<long long>((raw & LLONG_MAX) >> (data[8] % 64));
  const bool gzip = data[9] & 1, text = data[9] & 2;
  const std::string_view values(reinterpret_cast<const char*>(data) + 10, size - 10);
  const std::size_t newline = values.find('\n');
  const std::string range(values.substr(0, newline));
  std::optional<std::string> ifRange;
  if (newline != std::string_view::npos)
    ifRange = std::string(values.substr(newline + 1));

  checkSelection(range, representation);
  Fixture& f = fixture();
  for (const TestFile& file : f.files) {
    HttpRequest request;
    request.method = "GET";
    request.headers["range"] = range;
    if (gzip)
      request.headers["accept-encoding"] = "gzip";
    const std::string path = text ? "file.css" : "file.mp3";
    if (ifRange) {
      const HttpResponse plain = f.server.serve(file.open, path, HttpRequest{"HEAD"});
      request.headers["if-range"] = *ifRange == "ETAG"   ? headerOf(plain, "ETag")
                                    : *ifRange == "DATE" ? headerOf(plain, "Last-Modified")
                                                         : *ifRange;
    }
    checkServed(f.server.serve(file.open, path, request), file);
  }
  return 0;
}
