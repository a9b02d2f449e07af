/*
 * Holds entries keyed by device and inode under one mutex, with a running total of their memory.
 * find returns an entry only while it still describes the given stat. store replaces any entry for
 * the same file, and empties the whole map when a limit would be passed.
 */
#include "http/files/FileCache.h"

namespace Wt {
namespace http {

namespace {

long long nanoseconds(const struct timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

}  // namespace

bool CachedFile::describes(const struct stat& status) const {
  return size == status.st_size && mtimeNs == nanoseconds(status.st_mtim) &&
         ctimeNs == nanoseconds(status.st_ctim);
}

std::size_t CachedFile::memory() const {
  return sizeof(CachedFile) + (content ? content->size() : 0) + (gzip ? gzip->size() : 0);
}

FileCache::FileCache(std::size_t maxEntries, std::size_t maxBytes)
    : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

std::shared_ptr<const CachedFile> FileCache::find(const struct stat& status) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(Key(status.st_dev, status.st_ino));
  if (it == entries_.end() || !it->second->describes(status))
    return nullptr;
  return it->second;
}

void FileCache::store(const struct stat& status, std::shared_ptr<const CachedFile> entry) {
  const std::size_t memory = entry->memory();
  // An entry bigger than the whole byte budget is never kept.
  if (memory > maxBytes_)
    return;
  const Key key(status.st_dev, status.st_ino);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // The replaced entry's charge comes off first, so a copy that only adds gzip is not counted
    // twice.
    bytes_ -= it->second->memory();
    entries_.erase(it);
  }
  // Eviction is all at once: with 1024 entries kept, the next new file empties the map and is then
  // alone in it.
  if (entries_.size() >= maxEntries_ || bytes_ + memory > maxBytes_) {
    entries_.clear();
    bytes_ = 0;
  }
  entries_.emplace(key, std::move(entry));
  bytes_ += memory;
}

}  // namespace http
}  // namespace Wt
