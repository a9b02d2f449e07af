// An open file descriptor that closes itself.
#ifndef WT_HTTP_FILES_FILE_DESCRIPTOR_H_
#define WT_HTTP_FILES_FILE_DESCRIPTOR_H_

#include <unistd.h>

#include <utility>

namespace Wt {
namespace http {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  // Moving leaves the source at -1, so its destructor closes nothing and the descriptor is closed
  // exactly once.
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // Without the self-move check, reset would close the very descriptor that is about to be kept.
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Any negative value, such as -1 from a failed open handed to the constructor, reads as no
  // descriptor.
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void reset() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILES_FILE_DESCRIPTOR_H_
