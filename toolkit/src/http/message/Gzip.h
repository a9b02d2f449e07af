// gzip compression of response bodies.
#ifndef WT_HTTP_MESSAGE_GZIP_H_
#define WT_HTTP_MESSAGE_GZIP_H_

#include <string>

namespace Wt {
namespace http {

// The data as one gzip member; throws std::runtime_error when zlib fails.
std::string gzipCompress(const std::string& data);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_MESSAGE_GZIP_H_
