// Content types of the files the server hands out, and which of them are worth compressing.
#ifndef WT_HTTP_FILES_CONTENT_TYPES_H_
#define WT_HTTP_FILES_CONTENT_TYPES_H_

#include <string>

namespace Wt {
namespace http {

// By the path's extension (case-insensitive); "application/octet-stream" when unknown.
std::string contentTypeForPath(const std::string& path);

// HTML, CSS, JavaScript and JSON: text that gzip shrinks a lot.
bool isCompressibleType(const std::string& contentType);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILES_CONTENT_TYPES_H_
