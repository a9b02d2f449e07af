// The Range and If-Range request fields (RFC 9110, sections 14 and 13.1.5) read against one
// representation. Only a single range is ever sent: a request for several gets the whole
// representation, as the RFC allows a server to ignore Range.
#ifndef WT_HTTP_FILES_BYTE_RANGE_H_
#define WT_HTTP_FILES_BYTE_RANGE_H_

#include <ctime>
#include <string>
#include <string_view>

namespace Wt {
namespace http {

struct ByteRange {
  enum class Outcome { Whole, Part, Unsatisfiable };

  Outcome outcome = Outcome::Whole;
  long long first = 0;   // with Part: a non-empty slice that lies inside the representation
  long long length = 0;

  // What a Range value asks of a representation of size bytes. Whole when the value cannot be
  // read, names another unit than bytes, holds an invalid range (last before first) or more
  // than one satisfiable range; Unsatisfiable when no range overlaps the representation.
  // Positions too big for 64 bits stand for "beyond the end".
  static ByteRange select(std::string_view range, long long size);
};

// Whether an If-Range value lets the Range apply to the representation with this (strong) ETag
// and Last-Modified time: an entity-tag must equal the ETag, a date the time; anything else,
// a weak tag included, never matches.
bool ifRangeMatches(std::string_view ifRange, const std::string& etag, std::time_t lastModified);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_FILES_BYTE_RANGE_H_
