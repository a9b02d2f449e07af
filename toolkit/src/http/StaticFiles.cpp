/*
 * Serves files from disk for GET and HEAD. resolve() maps a URL path to a canonical regular file
 * under a root. serve() stats that file, sets ETag and Last-Modified, and answers 304 when the
 * client's copy is current. serveWhole() then sends one byte range, a gzip body or the raw file.
 * Gzip bodies of small files are cached and shared between threads under cacheMutex_.
 */
#include "http/StaticFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "http/ContentTypes.h"
#include "http/Gzip.h"
#include "http/HeaderValues.h"
#include "http/HttpDate.h"

namespace fs = std::filesystem;

namespace Wt {
namespace http {

namespace {

// Only files up to 2 MiB keep their compressed copy; larger ones are compressed on every request.
const std::size_t kMaxCachedFileSize = 2 * 1024 * 1024;
// When this many entries are held, the whole cache is emptied before the next one is added.
const std::size_t kMaxCachedFiles = 256;

bool isInside(const fs::path& root, const fs::path& file) {
  // Compares path components, not characters: root /srv/www does not contain /srv/www2/a, since
  // "www" and "www2" differ. Both paths must be canonical for this to hold.
  auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return mismatch.first == root.end();
}

std::string readFile(const fs::path& file, long long offset, long long length) {
  std::ifstream in(file, std::ios::binary);
  std::string data(static_cast<std::size_t>(length), '\0');
  in.seekg(offset);
  if (!in.read(&data[0], length))
    throw std::runtime_error("cannot read " + file.string());
  return data;
}

bool etagListMatches(const std::string& ifNoneMatch, const std::string& etag) {
  // A '*' anywhere in the header counts as a match. Otherwise each comma-separated entry is
  // trimmed and compared with the strong tag and its W/ form, so W/"1a-2b" matches "1a-2b".
  if (ifNoneMatch.find('*') != std::string::npos)
    return true;
  const std::string weakEtag = "W/" + etag;
  std::size_t start = 0;
  while (start < ifNoneMatch.size()) {
    std::size_t end = ifNoneMatch.find(',', start);
    if (end == std::string::npos)
      end = ifNoneMatch.size();
    std::string candidate = ifNoneMatch.substr(start, end - start);
    candidate.erase(0, candidate.find_first_not_of(" \t"));
    candidate.erase(candidate.find_last_not_of(" \t") + 1);
    if (candidate == etag || candidate == weakEtag)
      return true;
    start = end + 1;
  }
  return false;
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a file of size bytes. Returns false when the
// header is not a single byte range we understand (the Range is then ignored); sets
// unsatisfiable when it is one but lies outside the file.
bool parseRange(const std::string& range, long long size, long long& first, long long& last,
                bool& unsatisfiable) {
  unsatisfiable = false;
  if (range.compare(0, 6, "bytes=") != 0 || range.find(',') != std::string::npos)
    return false;
  std::string spec = range.substr(6);
  std::size_t dash = spec.find('-');
  if (dash == std::string::npos)
    return false;
  std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
  auto digits = [](const std::string& s) {
    // At most 18 digits, so std::stoll cannot overflow.
    return !s.empty() && s.size() < 19 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Suffix range: bytes=-500 on a 1000-byte file gives 500-999, and a suffix longer than the file
  // starts at 0.
  if (a.empty()) {
    if (!digits(b))
      return false;
    long long n = std::stoll(b);
    first = std::max(0LL, size - n);
    last = size - 1;
    unsatisfiable = n == 0 || size == 0;
    return true;
  }
  if (!digits(a) || (!b.empty() && !digits(b)))
    return false;
  first = std::stoll(a);
  // The end is clamped to the file: bytes=0-5000 on 1000 bytes gives 0-999.
  last = b.empty() ? size - 1 : std::min(std::stoll(b), size - 1);
  if (!b.empty() && std::stoll(b) < first)
    return false;
  unsatisfiable = first >= size;
  return true;
}

}  // namespace

struct StaticFiles::FileInfo {
  long long size;
  long long mtimeNs;
  std::time_t mtime;
  std::string etag;
};

std::optional<fs::path> StaticFiles::resolve(const fs::path& root,
                                             const std::string& relativePath) {
  std::error_code ec;
  // Root and file are both canonicalised with symlinks resolved, so a link under the root that
  // leads outside it fails isInside.
  fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec)
    return std::nullopt;
  std::string relative = relativePath;
  // Leading slashes are removed first, because appending an absolute path to a path replaces it
  // instead of extending it.
  relative.erase(0, relative.find_first_not_of('/'));
  fs::path file = fs::canonical(canonicalRoot / relative, ec);
  if (ec || !isInside(canonicalRoot, file) || !fs::is_regular_file(file, ec))
    return std::nullopt;
  return file;
}

HttpResponse StaticFiles::serve(const fs::path& file, const HttpRequest& request) {
  HttpResponse response;
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "Method Not Allowed\n";
    response.addHeader("Allow", "GET, HEAD");
    return response;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    response.status = 404;
    return response;
  }
  FileInfo info{st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                st.st_mtim.tv_sec, ""};
  char etag[64];
  // The tag is the size and the mtime in nanoseconds, in lower-case hex and quoted, so a change to
  // either gives a new tag.
  std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", info.size, info.mtimeNs);
  info.etag = etag;

  response.contentType = contentTypeForPath(file.string());
  response.addHeader("Accept-Ranges", "bytes");
  response.addHeader("X-Content-Type-Options", "nosniff");
  response.addHeader("ETag", info.etag);
  response.addHeader("Last-Modified", formatHttpDate(info.mtime));
  if (isCompressibleType(response.contentType))
    response.addHeader("Vary", "Accept-Encoding");

  std::string ifNoneMatch = request.header("if-none-match");
  std::optional<std::time_t> since = parseHttpDate(request.header("if-modified-since"));
  // When If-None-Match is sent, it decides alone. Otherwise If-Modified-Since is compared at
  // whole-second precision, the precision Last-Modified carries.
  bool notModified = !ifNoneMatch.empty() ? etagListMatches(ifNoneMatch, info.etag)
                                          : since && info.mtime <= *since;
  if (notModified) {
    response.status = 304;
    response.contentType.clear();
    return response;
  }
  return serveWhole(file, info, request, std::move(response));
}

HttpResponse StaticFiles::serveWhole(const fs::path& file, const FileInfo& info,
                                     const HttpRequest& request, HttpResponse response) {
  long long first = 0, last = 0;
  bool unsatisfiable = false;
  std::string range = request.header("range");
  // A Range that is not a single byte range this code understands is ignored, and the whole file
  // is sent.
  if (!range.empty() && parseRange(range, info.size, first, last, unsatisfiable)) {
    if (unsatisfiable) {
      response.status = 416;
      response.addHeader("Content-Range", "bytes */" + std::to_string(info.size));
      return response;
    }
    response.status = 206;
    response.addHeader("Content-Range", "bytes " + std::to_string(first) + "-" +
                                            std::to_string(last) + "/" +
                                            std::to_string(info.size));
    // A range is cut from the file as stored, never compressed, so the Content-Range offsets match
    // the file.
    response.body = readFile(file, first, last - first + 1);
    return response;
  }
  if (isCompressibleType(response.contentType) && acceptsGzip(request.header("accept-encoding"))) {
    response.body = compressedBody(file, info);
    response.addHeader("Content-Encoding", "gzip");
  } else {
    response.body = readFile(file, 0, info.size);
  }
  return response;
}

std::string StaticFiles::compressedBody(const fs::path& file, const FileInfo& info) {
  {
    // The lock is held only for the lookup and the store, not while compressing. Two threads may
    // compress the same file at once, and the later store wins.
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto it = gzipCache_.find(file.string());
    if (it != gzipCache_.end() && it->second.mtimeNs == info.mtimeNs &&
        it->second.size == info.size)
      return it->second.data;
  }
  std::string compressed = gzipCompress(readFile(file, 0, info.size));
  if (static_cast<std::size_t>(info.size) <= kMaxCachedFileSize) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (gzipCache_.size() >= kMaxCachedFiles)
      gzipCache_.clear();
    gzipCache_[file.string()] = CachedGzip{info.mtimeNs, info.size, compressed};
  }
  return compressed;
}

}  // namespace http
}  // namespace Wt
