// Files served from disk: lookup confined to a root, conditional requests, ranges, gzip.
#ifndef WT_HTTP_STATIC_FILES_H_
#define WT_HTTP_STATIC_FILES_H_

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "http/HttpMessage.h"

namespace Wt {
namespace http {

class StaticFiles {
 public:
  StaticFiles() = default;
  StaticFiles(const StaticFiles&) = delete;
  StaticFiles& operator=(const StaticFiles&) = delete;

  // The regular file that relativePath (already checked by parseRequestTarget) names below root,
  // after resolving symbolic links; nothing when it is missing, not a regular file, or outside root.
  static std::optional<std::filesystem::path> resolve(const std::filesystem::path& root,
                                                      const std::string& relativePath);

  // The response to a GET or HEAD for the file (405 for other methods): 304 for a matching
  // If-None-Match / If-Modified-Since, 206/416 for a Range, gzip when accepted and worth it.
  HttpResponse serve(const std::filesystem::path& file, const HttpRequest& request);

 private:
  struct FileInfo;
  struct CachedGzip {
    long long mtimeNs;
    long long size;
    std::string data;
  };

  HttpResponse serveWhole(const std::filesystem::path& file, const FileInfo& info,
                          const HttpRequest& request, HttpResponse response);
  std::string compressedBody(const std::filesystem::path& file, const FileInfo& info);

  std::mutex cacheMutex_;
  std::map<std::string, CachedGzip> gzipCache_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_STATIC_FILES_H_
