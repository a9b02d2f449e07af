/*
 * Builds the response for one open regular file. serve refuses methods other than GET and HEAD,
 * sets the type and validator headers, and answers 304 when a condition matches; serveBody then
 * picks 416, a 206 slice, a gzip body or the whole file. describe takes the validators, and for
 * files up to 64 KiB the content, from the shared FileCache while its entry still matches the
 * file's stat; otherwise it reads the file and stores a new entry. compressed adds the gzip form
 * by storing a modified copy, so an entry that another request already holds is never changed.
 */
#include "http/files/StaticFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "http/files/ByteRange.h"
#include "http/files/ContentTypes.h"
#include "http/message/Gzip.h"
#include "http/message/HeaderValues.h"
#include "http/message/HttpDate.h"

namespace Wt {
namespace http {

namespace {

const long long kMaxKeptContent = 64 * 1024;          // bigger files go out with sendfile(2)
const long long kMaxKeptGzipSource = 2 * 1024 * 1024;
const std::size_t kMaxCacheEntries = 1024;
const std::size_t kMaxCacheBytes = 16 * 1024 * 1024;

long long nanoseconds(const struct timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

// The whole file, or nothing when it is shorter than its size said (changed while read).
std::optional<std::string> readAll(int fd, long long size) {
  // pread takes explicit offsets, so the descriptor's file position is neither used nor moved; a
  // return of 0 before size bytes means the file shrank.
  std::string data(static_cast<std::size_t>(size), '\0');
  long long done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, &data[done], static_cast<std::size_t>(size - done), done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return std::nullopt;
    done += n;
  }
  return data;
}

bool etagListMatches(const std::string& ifNoneMatch, const std::string& etag) {
  // Any "*" in the value matches at once. Otherwise the entries, split on commas and trimmed, are
  // compared with the tag and with its W/ form, because If-None-Match compares weakly.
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

bool notModified(const HttpRequest& request, const CachedFile& file) {
  std::string ifNoneMatch = request.header("if-none-match");
  // A present If-None-Match alone decides; If-Modified-Since is then not looked at.
  if (!ifNoneMatch.empty())
    return etagListMatches(ifNoneMatch, file.etag);
  std::string ifModifiedSince = request.header("if-modified-since");
  if (ifModifiedSince.empty())
    return false;
  std::optional<std::time_t> since = parseHttpDate(ifModifiedSince);
  // An unreadable date counts as absent. Whole seconds are compared, since mtime drops the
  // nanoseconds that an HTTP date cannot carry.
  return since && file.mtime <= *since;
}

// The part of the file the request asks for: the whole of it unless a Range applies, which it
// does only while an If-Range sent with it still names this version of the file.
ByteRange requestedRange(const HttpRequest& request, const CachedFile& file) {
  const std::string range = request.header("range");
  if (range.empty())
    return {};
  // Looked up by presence, so an empty If-Range still goes to ifRangeMatches. That matches only a
  // tag or a date, so the whole file is sent.
  auto ifRange = request.headers.find("if-range");
  if (ifRange != request.headers.end() &&
      !ifRangeMatches(ifRange->second, file.etag, file.mtime))
    return {};
  return ByteRange::select(range, file.size);
}

// The slice as the response's body: from memory when the file is kept, else from the file.
void attachBody(HttpResponse& response, const OpenFile& file, const CachedFile& entry,
                long long first, long long length) {
  // Files of at most 64 KiB carry their content in the entry. Larger ones, and small ones whose
  // read failed in describe, are sent from the open file.
  if (entry.content)
    response.sharedBody = SharedBytes(entry.content, static_cast<std::size_t>(first),
                                      static_cast<std::size_t>(length));
  else
    response.fileBody = FileBytes(file, first, length);
}

}  // namespace

StaticFiles::StaticFiles() : cache_(kMaxCacheEntries, kMaxCacheBytes) {}

HttpResponse StaticFiles::serve(const OpenFile& file, const std::string& path,
                                const HttpRequest& request) {
  HttpResponse response;
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "Method Not Allowed\n";
    response.addHeader("Allow", "GET, HEAD");
    return response;
  }
  std::shared_ptr<const CachedFile> entry = describe(file);
  response.contentType = contentTypeForPath(path);
  response.addHeader("Accept-Ranges", "bytes");
  response.addHeader("X-Content-Type-Options", "nosniff");
  response.addHeader("ETag", entry->etag);
  response.addHeader("Last-Modified", entry->lastModified);
  if (isCompressibleType(response.contentType))
    response.addHeader("Vary", "Accept-Encoding");

  if (notModified(request, *entry)) {
    response.status = 304;
    // A 304 has no body, so the type is cleared while ETag and Last-Modified stay.
    response.contentType.clear();
    return response;
  }
  return serveBody(file, entry, request, std::move(response));
}

// The kept entry when it still describes the file, else a new one (kept for the next request).
std::shared_ptr<const CachedFile> StaticFiles::describe(const OpenFile& file) {
  const struct stat& st = file.status;
  if (std::shared_ptr<const CachedFile> kept = cache_.find(st))
    return kept;
  auto entry = std::make_shared<CachedFile>();
  entry->size = st.st_size;
  entry->mtimeNs = nanoseconds(st.st_mtim);
  entry->ctimeNs = nanoseconds(st.st_ctim);
  entry->mtime = st.st_mtim.tv_sec;
  char etag[64];
  // The tag is the size and mtime in nanoseconds, both in hex: a 31-byte file with mtimeNs 255
  // gets 1f-ff in quotes. ctime is left out, so a change to metadata only keeps the tag, though it
  // still replaces the entry.
  std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", entry->size, entry->mtimeNs);
  entry->etag = etag;
  entry->lastModified = formatHttpDate(entry->mtime);
  if (entry->size <= kMaxKeptContent) {
    std::optional<std::string> content = readAll(file.descriptor->get(), entry->size);
    if (!content)
      return entry;  // changing under us: serve from the file, keep nothing
    entry->content = std::make_shared<const std::string>(std::move(*content));
  }
  cache_.store(st, entry);
  return entry;
}

HttpResponse StaticFiles::serveBody(const OpenFile& file,
                                    const std::shared_ptr<const CachedFile>& entry,
                                    const HttpRequest& request, HttpResponse response) {
  const ByteRange range = requestedRange(request, *entry);
  const std::string size = std::to_string(entry->size);
  // Ranges are settled before gzip, so 206 and 416 always refer to the file's own bytes and size.
  if (range.outcome == ByteRange::Outcome::Unsatisfiable) {
    response.status = 416;
    response.addHeader("Content-Range", "bytes */" + size);
    return response;
  }
  if (range.outcome == ByteRange::Outcome::Part) {
    response.status = 206;
    // The last byte is inclusive: first 100 and length 50 of a 1000-byte file give "bytes
    // 100-149/1000".
    response.addHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.first + range.length - 1) +
                                            "/" + size);
    attachBody(response, file, *entry, range.first, range.length);
    return response;
  }
  if (isCompressibleType(response.contentType) &&
      acceptsGzip(request.header("accept-encoding"))) {
    std::shared_ptr<const std::string> gzip = compressed(file, entry);
    const std::size_t gzipSize = gzip->size();
    response.sharedBody = SharedBytes(std::move(gzip), 0, gzipSize);
    response.addHeader("Content-Encoding", "gzip");
    return response;
  }
  attachBody(response, file, *entry, 0, entry->size);
  return response;
}

std::shared_ptr<const std::string> StaticFiles::compressed(
    const OpenFile& file, const std::shared_ptr<const CachedFile>& entry) {
  if (entry->gzip)
    return entry->gzip;
  std::optional<std::string> read;
  // Without kept content the file is read whole here; a short read throws rather than compress
  // only part of it.
  if (!entry->content && !(read = readAll(file.descriptor->get(), entry->size)))
    throw std::runtime_error("file changed while read");
  auto gzip = std::make_shared<const std::string>(gzipCompress(entry->content ? *entry->content
                                                                              : *read));
  // Stored as a copy that adds gzip, replacing the old entry in the cache. Files over 2 MiB get no
  // copy and are compressed again on each request.
  if (entry->size <= kMaxKeptGzipSource) {
    auto withGzip = std::make_shared<CachedFile>(*entry);
    withGzip->gzip = gzip;
    cache_.store(file.status, std::move(withGzip));
  }
  return gzip;
}

}  // namespace http
}  // namespace Wt
