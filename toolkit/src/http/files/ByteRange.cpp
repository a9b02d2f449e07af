#include "http/files/ByteRange.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include <boost/algorithm/string/predicate.hpp>

#include "http/message/HttpDate.h"

namespace Wt {
namespace http {

namespace {

using Position = unsigned long long;
const Position kBeyondAnyEnd = std::numeric_limits<Position>::max();

// One byte range-spec: "first-last", "first-" (last open) or "-suffix".
struct RangeSpec {
  bool suffix = false;
  Position first = 0;  // the suffix length for a suffix range
  Position last = kBeyondAnyEnd;
};

struct Slice {
  Position first = 0;
  Position length = 0;
};

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trimmed(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos)
    return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// A run of digits as a number; one too big for 64 bits lies beyond the end of any file.
Position toPosition(std::string_view digits) {
  Position value = 0;
  const std::from_chars_result parsed =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return parsed.ec == std::errc::result_out_of_range ? kBeyondAnyEnd : value;
}

// Compares two runs of digits by value, however long they are.
bool lessThan(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Nothing when the text is no valid byte range-spec: another form, or last before first.
std::optional<RangeSpec> parseSpec(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos)
    return std::nullopt;
  const std::string_view first = text.substr(0, dash), last = text.substr(dash + 1);
  if (first.empty())
    return isDigits(last) ? std::optional<RangeSpec>(RangeSpec{true, toPosition(last)})
                          : std::nullopt;
  if (!isDigits(first) || (!last.empty() && !isDigits(last)))
    return std::nullopt;
  if (!last.empty() && lessThan(last, first))
    return std::nullopt;
  return RangeSpec{false, toPosition(first), last.empty() ? kBeyondAnyEnd : toPosition(last)};
}

// The bytes a range-spec selects of a representation of size bytes; nothing when it selects
// none. A suffix range on an empty representation selects its (empty) whole.
std::optional<Slice> resolve(const RangeSpec& spec, Position size) {
  if (spec.suffix) {
    if (spec.first == 0)
      return std::nullopt;
    const Position length = std::min(spec.first, size);
    return Slice{size - length, length};
  }
  if (spec.first >= size)
    return std::nullopt;
  return Slice{spec.first, std::min(spec.last, size - 1) - spec.first + 1};
}

// The range-set of a "bytes=" value (the unit in any case); nothing for another unit.
std::optional<std::string_view> byteRangeSet(std::string_view value) {
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos ||
      !boost::algorithm::iequals(value.substr(0, equals), std::string_view("bytes")))
    return std::nullopt;
  return value.substr(equals + 1);
}

}  // namespace

ByteRange ByteRange::select(std::string_view range, long long size) {
  const std::optional<std::string_view> set = byteRangeSet(range);
  if (!set || size < 0)
    return {};
  int specs = 0, satisfiable = 0;
  Slice only;
  for (std::size_t start = 0; start <= set->size();) {
    const std::size_t comma = std::min(set->find(',', start), set->size());
    const std::string_view element = trimmed(set->substr(start, comma - start));
    start = comma + 1;
    if (element.empty())
      continue;  // empty list elements are allowed
    const std::optional<RangeSpec> spec = parseSpec(element);
    if (!spec)
      return {};  // one invalid range-spec makes the whole field invalid
    ++specs;
    if (std::optional<Slice> slice = resolve(*spec, static_cast<Position>(size))) {
      ++satisfiable;
      only = *slice;
    }
  }
  if (specs == 0 || satisfiable > 1 || (satisfiable == 1 && only.length == 0))
    return {};
  if (satisfiable == 0)
    return ByteRange{Outcome::Unsatisfiable};
  return ByteRange{Outcome::Part, static_cast<long long>(only.first),
                   static_cast<long long>(only.length)};
}

bool ifRangeMatches(std::string_view ifRange, const std::string& etag, std::time_t lastModified) {
  const bool entityTag = ifRange.substr(0, 1) == "\"" || ifRange.substr(0, 2) == "W/";
  if (entityTag)
    return ifRange == etag;  // ours is strong, so a weak tag never equals it
  const std::optional<std::time_t> date = parseHttpDate(std::string(ifRange));
  return date && *date == lastModified;
}

}  // namespace http
}  // namespace Wt
