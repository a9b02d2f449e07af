// What every response for a static file repeats, kept between requests: its validators, the
// content of a small file, and the gzip form of a text file. An entry belongs to one file
// (device and inode) and is used only while the file's size, mtime and ctime are unchanged, so
// a file changed on disk is served fresh.
#ifndef WT_HTTP_FILES_FILE_CACHE_H_
#define WT_HTTP_FILES_FILE_CACHE_H_

#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Wt {
namespace http {

struct CachedFile {
  long long size = 0;
  long long mtimeNs = 0;
  long long ctimeNs = 0;
  std::time_t mtime = 0;
  std::string etag;
  std::string lastModified;
  std::shared_ptr<const std::string> content;  // only for small files
  std::shared_ptr<const std::string> gzip;     // once asked for, for text files

  bool describes(const struct stat& status) const;
  std::size_t memory() const;
};

class FileCache {
 public:
  FileCache(std::size_t maxEntries, std::size_t maxBytes);
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  // The entry for the file with this status, if one is kept and still describes it.
  std::shared_ptr<const CachedFile> find(const struct stat& status) const;
  // Keeps (or replaces) the entry; once full, starts over.
  void store(const struct stat& status, std::shared_ptr<const CachedFile> entry);

 private:
  using Key = std::pair<unsigned long long, unsigned long long>;  // device, inode

  const std::size_t maxEntries_;
  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::map<Key, std::shared_ptr<const CachedFile>> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILES_FILE_CACHE_H_
