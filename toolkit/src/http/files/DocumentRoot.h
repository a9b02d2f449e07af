// A directory that files are served from. A file is opened by its path below the directory
// without ever leaving it: symbolic links are followed only as far as they stay inside.
#ifndef WT_HTTP_FILES_DOCUMENT_ROOT_H_
#define WT_HTTP_FILES_DOCUMENT_ROOT_H_

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "http/files/FileDescriptor.h"

namespace Wt {
namespace http {

struct OpenFile {
  std::shared_ptr<const FileDescriptor> descriptor;
  struct stat status;
};

class DocumentRoot {
 public:
  // Opens the directory now, once: a directory that cannot be opened serves nothing.
  explicit DocumentRoot(const std::filesystem::path& directory);
  DocumentRoot(const DocumentRoot&) = delete;
  DocumentRoot& operator=(const DocumentRoot&) = delete;

  // The regular file that relativePath (already checked by parseRequestTarget: no "." or ".."
  // segment, no NUL, no backslash) names below the directory, open for reading; nothing when it
  // is missing, not a regular file, or reached only through a link that leads outside.
  std::optional<OpenFile> open(const std::string& relativePath) const;

 private:
  int openInside(const std::string& relative) const;
  int openThroughCanonicalPath(const std::string& relative) const;

  std::filesystem::path canonical_;
  FileDescriptor directory_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILES_DOCUMENT_ROOT_H_
