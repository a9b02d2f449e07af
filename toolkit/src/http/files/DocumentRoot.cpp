#include "http/files/DocumentRoot.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace fs = std::filesystem;

namespace Wt {
namespace http {

namespace {

// O_NONBLOCK: opening a FIFO someone left in the tree must not stall a worker thread.
const int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

std::atomic<bool> openat2Missing{false};  // kernels before 5.6, or a filter that forbids it

// The kernel resolves the path and refuses any step above the directory (a "..", an absolute
// link, a link leading out) with EXDEV, and /proc-style magic links outright.
int openBeneath(int directory, const char* relative, unsigned long long resolve) {
  if (openat2Missing.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = kOpenFlags;
  how.resolve = resolve;
  int fd = static_cast<int>(::syscall(SYS_openat2, directory, relative, &how, sizeof how));
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
    openat2Missing = true;
    errno = ENOSYS;
  }
  return fd;
}

// Walks a path that holds no symbolic link (a canonical one) one component at a time, each
// opened with O_NOFOLLOW: a link swapped in since the path was resolved makes the open fail.
int openWithoutLinks(int directory, const fs::path& relative) {
  FileDescriptor current;
  int at = directory;
  auto last = std::prev(relative.end());
  for (auto it = relative.begin(); it != relative.end(); ++it) {
    int flags = it == last ? kOpenFlags | O_NOFOLLOW
                           : O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::openat(at, it->c_str(), flags);
    if (fd < 0 || it == last)
      return fd;
    current = FileDescriptor(fd);
    at = current.get();
  }
  return -1;
}

bool isInside(const fs::path& root, const fs::path& file) {
  auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return mismatch.first == root.end() && mismatch.second != file.end();
}

}  // namespace

DocumentRoot::DocumentRoot(const fs::path& directory) {
  std::error_code ec;
  canonical_ = fs::canonical(directory, ec);
  if (!ec)
    directory_ = FileDescriptor(::open(canonical_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<OpenFile> DocumentRoot::open(const std::string& relativePath) const {
  std::size_t start = relativePath.find_first_not_of('/');
  if (!directory_ || start == std::string::npos)
    return std::nullopt;
  auto file = std::make_shared<FileDescriptor>(openInside(relativePath.substr(start)));
  OpenFile result{file, {}};
  if (!*file || ::fstat(file->get(), &result.status) != 0 || !S_ISREG(result.status.st_mode))
    return std::nullopt;
  return result;
}

// A link that stays inside but is absolute (or climbs with "..") is refused by the kernel's
// check too; only then is it resolved here, and the file opened by the resolved path.
int DocumentRoot::openInside(const std::string& relative) const {
  int fd = openBeneath(directory_.get(), relative.c_str(),
                       RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
  if (fd >= 0 || (errno != EXDEV && errno != ENOSYS))
    return fd;
  return openThroughCanonicalPath(relative);
}

int DocumentRoot::openThroughCanonicalPath(const std::string& relative) const {
  std::error_code ec;
  fs::path file = fs::canonical(canonical_ / relative, ec);
  if (ec || !isInside(canonical_, file))
    return -1;
  return openWithoutLinks(directory_.get(), file.lexically_relative(canonical_));
}

}  // namespace http
}  // namespace Wt
