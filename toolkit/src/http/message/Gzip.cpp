/*
 * Compresses a whole buffer with zlib in a single deflate call, writing gzip framing rather than a
 * zlib header.
 */
#include "http/message/Gzip.h"

#include <memory>
#include <stdexcept>

#include <zlib.h>

namespace Wt {
namespace http {

std::string gzipCompress(const std::string& data) {
  z_stream z{};
  const int gzipWindow = 15 + 16;  // 16: write a gzip header, not a zlib one
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindow, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("gzip: deflateInit2 failed");
  // deflateEnd runs on every exit after a successful init, including the throw below.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
  // deflateBound sizes the output for the worst case, so one Z_FINISH call can complete. total_out
  // then trims the buffer to the bytes actually written.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END)
    throw std::runtime_error("gzip: deflate failed");
  out.resize(z.total_out);
  return out;
}

}  // namespace http
}  // namespace Wt
