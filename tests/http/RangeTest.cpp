// Ranges and If-Range on static files, in process: each answer's status and Content-Range, and
// a body that is exactly the announced slice of the file, whether it comes from memory (small
// files) or goes out with sendfile(2) (large ones).
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "TestServer.h"
#include "http/files/ByteRange.h"
#include "http/files/DocumentRoot.h"
#include "http/files/StaticFiles.h"

namespace {

using Wt::http::ByteRange;
using Wt::http::FileBytes;
using Wt::http::HttpRequest;
using Wt::http::HttpResponse;
using Wt::http::OpenFile;
using Wt::http::SharedBytes;

using Fields = std::map<std::string, std::string>;

// Byte i is (i*7) mod 251; since 251 is prime and 7 is not a multiple of it, any 251 consecutive
// bytes differ, so a slice taken from the wrong offset does not compare equal. For example byte 0
// is 0 and byte 36 is 1.
std::string pattern(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s += static_cast<char>((i * 7) % 251);
  return s;
}

// Returns the first field with that exact name, or an empty string when there is none, so a
// missing header compares equal to "".
std::string headerOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [field, value] : response.headers)
    if (field == name)
      return value;
  return "";
}

// pread may return fewer bytes than asked, so it loops until length bytes are read; a zero or
// negative result throws, so a descriptor shorter than its announced slice fails the test instead
// of looping forever.
std::string readAt(int fd, long long offset, long long length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  long long done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, &bytes[done], static_cast<std::size_t>(length - done), offset + done);
    if (n <= 0)
      throw std::runtime_error("short read");
    done += n;
  }
  return bytes;
}

// What a client would receive: the body the response carries, and the length it announces.
struct Answer {
  int status = 0;
  std::string contentRange;
  std::string contentEncoding;
  // The size the response announces for its body, compared in each test with the bytes actually
  // collected.
  std::size_t announced = 0;
  std::string body;
  // Set when the body is a slice of an open file rather than bytes in memory.
  bool fromFile = false;
};

class RangeTest : public ::testing::Test {
 protected:
  // The files are written first; root_ is an optional so the document root is only built once they
  // exist.
  RangeTest() {
    scratch_.write("small.mp3", small_);
    scratch_.write("big.mp3", big_);
    scratch_.write("empty.mp3", "");
    scratch_.write("style.css", css_);
    root_.emplace(scratch_.path());
  }

  // Serves name as a GET with the given fields and collects the body from whichever form the
  // response holds, reading a file slice at its offset as a client would receive it. Throws when
  // the document root cannot open the file.
  Answer get(const std::string& name, const Fields& fields) {
    std::optional<OpenFile> file = root_->open(name);
    if (!file)
      throw std::runtime_error("missing " + name);
    HttpRequest request;
    request.method = "GET";
    request.target = "/" + name;
    request.headers = fields;
    HttpResponse response = files_.serve(*file, name, request);
    Answer answer;
    answer.status = response.status;
    answer.contentRange = headerOf(response, "Content-Range");
    answer.contentEncoding = headerOf(response, "Content-Encoding");
    answer.announced = response.bodySize();
    if (response.sharedBody)
      answer.body.assign(response.sharedBody->data(), response.sharedBody->size());
    if (response.fileBody) {
      answer.fromFile = true;
      answer.body = readAt(response.fileBody->descriptor(), response.fileBody->first(),
                           response.fileBody->size());
    }
    return answer;
  }

  // A HEAD with no fields, used to read the ETag or Last-Modified the server itself gives, so
  // If-Range cases compare against current values.
  std::string validator(const std::string& name, const std::string& field) {
    std::optional<OpenFile> file = root_->open(name);
    HttpRequest request;
    request.method = "HEAD";
    return headerOf(files_.serve(*file, name, request), field);
  }

  const std::string small_ = pattern(1000);
  // 100000 bytes is above 64 * 1024 = 65536, so this file goes out as a file slice while small_ is
  // served from memory.
  const std::string big_ = pattern(100000);  // above what is kept in memory
  const std::string css_ = std::string(2000, 'a');
  ScratchDir scratch_;
  std::optional<Wt::http::DocumentRoot> root_;
  Wt::http::StaticFiles files_;
};

// The slice a 206 should carry; negative positions count from the end (-1 is the last byte).
struct RangeCase {
  const char* range;
  int status;
  // The defaults 0 and -1 stand for the first and last byte, the whole file.
  long long first = 0;
  long long last = -1;
};

void expectAnswer(const Answer& a, const RangeCase& c, const std::string& content,
                  const std::string& what) {
  const long long size = static_cast<long long>(content.size());
  const bool part = c.status == 206;
  // For a 206 a negative position is added to the size: with 1000 bytes, -5 becomes 995 and -1
  // becomes 999, giving "bytes 995-999/1000". Any other status expects the whole file, 0 to size -
  // 1.
  const long long first = !part ? 0 : c.first < 0 ? size + c.first : c.first;
  const long long last = !part ? size - 1 : c.last < 0 ? size + c.last : c.last;
  EXPECT_EQ(a.status, c.status) << what;
  EXPECT_EQ(a.announced, a.body.size()) << what;
  if (c.status == 416) {
    EXPECT_EQ(a.contentRange, "bytes */" + std::to_string(size)) << what;
    EXPECT_TRUE(a.body.empty()) << what;
    return;
  }
  // On an empty file a 200 gives first 0 and last -1, a length of 0 and an empty slice.
  const std::string slice = content.substr(first, last - first + 1);
  EXPECT_TRUE(a.body == slice) << what << ": " << a.body.size() << " bytes, not " << slice.size();
  EXPECT_EQ(a.contentRange, part ? "bytes " + std::to_string(first) + "-" +
                                        std::to_string(last) + "/" + std::to_string(size)
                                  : "")
      << what;
}

// The same cases run on both files, 1000 and 100000 bytes. A last position past the end is
// clamped, numbers beyond 64 bits count as past the end, leading zeros and empty list elements are
// accepted, inverted or garbled ranges are ignored, two satisfiable ranges give the whole file,
// and 416 comes only when no range is satisfiable, as with a zero-byte suffix or a start past the
// end.
TEST_F(RangeTest, RangesSelectOneSliceOrTheWholeFile) {
  const RangeCase cases[] = {
      {"bytes=0-9", 206, 0, 9},
      {"bytes=0-0", 206, 0, 0},
      {"bytes=990-", 206, 990, -1},
      {"bytes=-5", 206, -5, -1},
      {"bytes=995-5000000", 206, 995, -1},
      {"BYTES=2-3", 206, 2, 3},
      {"bytes= 0-1 ,, ", 206, 0, 1},
      {",bytes=4-5", 200},
      {"bytes=0-1, 999999999-", 206, 0, 1},  // the only satisfiable one
      {"bytes=10-99999999999999999999", 206, 10, -1},
      {"bytes=-99999999999999999999", 206, 0, -1},
      {"bytes=000000000000000000000000005-6", 206, 5, 6},
      // Inverted: no valid range, so the Range is ignored.
      {"bytes=5-3", 200},
      {"bytes=800-1", 200},
      {"bytes=5-3,0-1", 200},
      {"bytes=99999999999999999999-99999999999999999998", 200},
      // Several satisfiable ranges would need multipart: the whole file instead.
      {"bytes=0-1,5-6", 200},
      {"bytes=0-1,0-1", 200},
      {"bytes=-0", 416},
      {"bytes=100000000-", 416},
      {"bytes=99999999999999999999-", 416},
      {"bytes=100000000-,-0", 416},
      // Garbage.
      {"bytes=abc", 200}, {"bytes=", 200}, {"bytes=,", 200}, {"bytes=-", 200},
      {"bytes=1-2-3", 200}, {"bytes=0 - 1", 200}, {"bytes=+1-2", 200}, {"bytes=0x1-2", 200},
      {"bytes=1-2;x", 200}, {"bytes 0-1", 200}, {"lines=0-1", 200}, {"bytes=0-1, bytes=2-3", 200},
      {"bytes=-1-2", 200}, {"bytes=\xff-1", 200}};
  for (const char* name : {"small.mp3", "big.mp3"}) {
    const std::string& content = std::string(name) == "small.mp3" ? small_ : big_;
    for (const RangeCase& c : cases) {
      Answer a = get(name, {{"range", c.range}});
      expectAnswer(a, c, content, std::string(name) + " " + c.range);
      // A 416 has no body to send, so the memory-or-file choice is checked only for the other
      // answers.
      if (c.status != 416) {
        EXPECT_EQ(a.fromFile, content.size() > 64 * 1024) << name << " " << c.range;
      }
    }
  }
}

TEST_F(RangeTest, AnEmptyFileHasNoSliceToSend) {
  // With no bytes, a range starting at 0 or a zero-length suffix cannot be satisfied, but a
  // nonzero suffix gives a 200 with the empty file.
  const RangeCase cases[] = {{"bytes=0-0", 416}, {"bytes=0-", 416},  {"bytes=-0", 416},
                             {"bytes=-1", 200},  {"bytes=-99", 200}, {"bytes=5-3", 200},
                             {"bytes=x", 200}};
  for (const RangeCase& c : cases)
    expectAnswer(get("empty.mp3", {{"range", c.range}}), c, "", c.range);
}

TEST_F(RangeTest, IfRangeLetsTheRangeApplyOnlyToTheSameVersion) {
  for (const char* name : {"small.mp3", "big.mp3"}) {
    const std::string& content = std::string(name) == "small.mp3" ? small_ : big_;
    // The server's own validators for this file, taken from a HEAD.
    const std::string etag = validator(name, "ETag");
    const std::string lastModified = validator(name, "Last-Modified");
    ASSERT_EQ(etag.front(), '"');
    // Only the exact strong ETag or the exact Last-Modified text lets the range apply; a weak tag,
    // a list, a truncated tag, other dates, a trailing space or an empty value each give the whole
    // file.
    const struct {
      std::string ifRange;
      int status;
    } cases[] = {{etag, 206},
                 {lastModified, 206},
                 {"\"0-0\"", 200},
                 {"W/" + etag, 200},
                 {etag + ", " + etag, 200},
                 {etag.substr(0, etag.size() - 1), 200},
                 {"Thu, 01 Jan 1970 00:00:00 GMT", 200},
                 {"Fri, 31 Dec 9999 23:59:59 GMT", 200},
                 {lastModified + " ", 200},
                 {"yesterday", 200},
                 {"", 200}};
    for (const auto& c : cases) {
      Answer a = get(name, {{"range", "bytes=10-19"}, {"if-range", c.ifRange}});
      expectAnswer(a, {"", c.status, 10, 19}, content, std::string(name) + " " + c.ifRange);
    }
    // If-Range without a Range changes nothing, and a matching If-Range still lets an
    // unsatisfiable range give 416.
    expectAnswer(get(name, {{"if-range", etag}}), {"", 200}, content, "If-Range alone");
    expectAnswer(get(name, {{"range", "bytes=5000000-"}, {"if-range", etag}}), {"", 416}, content,
                 "unsatisfiable");
  }
}

// A Range that applies turns gzip off: the slice is of the file as stored. One that is ignored
// (unreadable, or for another version) leaves gzip as it would be without it.
TEST_F(RangeTest, OnlyAnIgnoredRangeLeavesGzipOn) {
  // Each case adds accept-encoding: gzip, so the cases differ only in how Range and If-Range are
  // handled.
  const std::string etag = validator("style.css", "ETag");
  const struct {
    Fields fields;
    int status;
    bool gzip;
  } cases[] = {{{{"range", "bytes=0-9"}}, 206, false},
               {{{"range", "bytes=0-9"}, {"if-range", etag}}, 206, false},
               {{{"range", "bytes=5000-"}}, 416, false},
               {{{"range", "bytes=0-9"}, {"if-range", "\"stale\""}}, 200, true},
               {{{"range", "bytes=9-0"}}, 200, true},
               {{{"range", "bytes=0-1,3-4"}}, 200, true}};
  for (const auto& c : cases) {
    Fields fields = c.fields;
    fields["accept-encoding"] = "gzip";
    Answer a = get("style.css", fields);
    EXPECT_EQ(a.status, c.status) << fields["range"];
    EXPECT_EQ(a.contentEncoding, c.gzip ? "gzip" : "") << fields["range"];
    // Even a gzip body must announce its own length.
    EXPECT_EQ(a.announced, a.body.size()) << fields["range"];
    if (c.status == 206) {
      EXPECT_EQ(a.body, css_.substr(0, 10));
    }
  }
}

// Sizes no test file has: the ends of the 64-bit range.
TEST(ByteRangeTest, PositionsNearTheLimitStayInside) {
  // ByteRange::select is given sizes directly, with no file behind them. At LLONG_MAX, bytes=0-
  // has length LLONG_MAX without overflowing, the last valid first position is max - 1, a first
  // position equal to the size or beyond 64 bits is unsatisfiable, an oversized suffix clamps to
  // the whole, and a negative size gives Whole.
  const long long max = LLONG_MAX;
  const struct {
    const char* range;
    long long size;
    ByteRange::Outcome outcome;
    long long first;
    long long length;
  } cases[] = {
      {"bytes=0-", max, ByteRange::Outcome::Part, 0, max},
      {"bytes=9223372036854775806-", max, ByteRange::Outcome::Part, max - 1, 1},
      {"bytes=9223372036854775807-", max, ByteRange::Outcome::Unsatisfiable, 0, 0},
      {"bytes=18446744073709551615-", max, ByteRange::Outcome::Unsatisfiable, 0, 0},
      {"bytes=-18446744073709551616", max, ByteRange::Outcome::Part, 0, max},
      {"bytes=-1", max, ByteRange::Outcome::Part, max - 1, 1},
      {"bytes=0-0", 1, ByteRange::Outcome::Part, 0, 1},
      {"bytes=0-0", -1, ByteRange::Outcome::Whole, 0, 0}};
  for (const auto& c : cases) {
    ByteRange r = ByteRange::select(c.range, c.size);
    EXPECT_EQ(r.outcome, c.outcome) << c.range;
    EXPECT_EQ(r.first, c.first) << c.range;
    EXPECT_EQ(r.length, c.length) << c.range;
  }
}

// Whatever computed the bounds, a slice cannot be built past the end of its bytes.
TEST_F(RangeTest, SlicesBeyondTheirBytesCannotBeBuilt) {
  // A slice needs offset + length within its bytes, checked so the sum cannot wrap: {huge, 2} and
  // {2, huge} are refused. A null buffer allows only length 0.
  auto data = std::make_shared<const std::string>("abc");
  const std::size_t huge = SIZE_MAX;
  EXPECT_NO_THROW(SharedBytes(data, 0, 3));
  EXPECT_NO_THROW(SharedBytes(data, 3, 0));
  EXPECT_NO_THROW(SharedBytes(nullptr, 0, 0));
  const std::pair<std::size_t, std::size_t> badShared[] = {{0, 4}, {1, 3}, {4, 0}, {huge, 2},
                                                          {2, huge}};
  for (auto [offset, length] : badShared)
    EXPECT_THROW(SharedBytes(data, offset, length), std::out_of_range) << offset << "+" << length;
  EXPECT_THROW(SharedBytes(nullptr, 0, 1), std::out_of_range);

  std::optional<OpenFile> file = root_->open("big.mp3");
  ASSERT_TRUE(file);
  const long long size = static_cast<long long>(big_.size());
  EXPECT_NO_THROW(FileBytes(*file, 0, size));
  EXPECT_NO_THROW(FileBytes(*file, size, 0));
  // FileBytes applies the same bound against the file's size, and also refuses negative offsets
  // and lengths and pairs whose sum exceeds LLONG_MAX.
  const std::pair<long long, long long> badFile[] = {
      {0, size + 1}, {1, size}, {size + 1, 0}, {-1, 1}, {0, -1}, {LLONG_MAX, LLONG_MAX},
      {1, LLONG_MAX}};
  for (auto [offset, length] : badFile)
    EXPECT_THROW(FileBytes(*file, offset, length), std::out_of_range) << offset << "+" << length;
}

}  // namespace
