// Files served from disk: conditional requests, ranges, gzip, and a cache of what repeats.
#ifndef WT_HTTP_FILES_STATIC_FILES_H_
#define WT_HTTP_FILES_STATIC_FILES_H_

#include <memory>
#include <string>

#include "http/files/DocumentRoot.h"
#include "http/files/FileCache.h"
#include "http/message/HttpMessage.h"

namespace Wt {
namespace http {

class StaticFiles {
 public:
  StaticFiles();
  StaticFiles(const StaticFiles&) = delete;
  StaticFiles& operator=(const StaticFiles&) = delete;

  // The response to a GET or HEAD for the open file (405 for other methods), typed by the
  // extension of path: 304 for a matching If-None-Match / If-Modified-Since, 206/416 for a Range
  // (unless an If-Range names another version), gzip when accepted and worth it. The body
  // refers to the cache or to the open file.
  HttpResponse serve(const OpenFile& file, const std::string& path, const HttpRequest& request);

 private:
  std::shared_ptr<const CachedFile> describe(const OpenFile& file);
  std::shared_ptr<const std::string> compressed(const OpenFile& file,
                                                const std::shared_ptr<const CachedFile>& entry);
  HttpResponse serveBody(const OpenFile& file, const std::shared_ptr<const CachedFile>& entry,
                         const HttpRequest& request, HttpResponse response);

  FileCache cache_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILES_STATIC_FILES_H_
