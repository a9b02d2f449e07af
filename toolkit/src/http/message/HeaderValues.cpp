/*
 * Reads the comma-separated Accept, Accept-Encoding and Accept-Language values as entries with
 * optional q weights. An entry that does not parse is skipped, not fatal. split trims each piece,
 * and parseEntry and parseMediaRange read single entries. The public functions scan every entry
 * and choose by q, or by how specifically a range names HTML.
 */
#include "http/message/HeaderValues.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

namespace Wt {
namespace http {

namespace {

bool mentionsGzip(const std::string& value) {
  static const char kGzip[] = "gzip";
  // A case-insensitive substring scan used as a cheap pre-check: OR-ing 0x20 lowers ASCII letters,
  // so "GZIP" and "x-gzip" both pass, and acceptsGzip then parses properly.
  for (std::size_t i = 0; i + 4 <= value.size(); ++i) {
    std::size_t j = 0;
    while (j < 4 && (value[i + j] | 0x20) == kGzip[j])
      ++j;
    if (j == 4)
      return true;
  }
  return false;
}

struct WeightedToken {
  std::string token;
  double q = 1.0;
};

std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = s.find(separator, start);
    // An empty input or a trailing separator yields an empty piece, so parts is never empty and
    // callers may read parts[0].
    parts.push_back(boost::algorithm::trim_copy(s.substr(start, end - start)));
    if (end == std::string::npos)
      return parts;
    start = end + 1;
  }
}

std::optional<double> parseQ(const std::string& parameter) {
  if (parameter.size() < 3 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=')
    return std::nullopt;
  const char* begin = parameter.c_str() + 2;
  char* end = nullptr;
  double q = std::strtod(begin, &end);
  // The whole remainder must be a number in range, so "q=0.5x" and "q=1.5" make the entry
  // unreadable.
  if (end == begin || *end != '\0' || !(q >= 0.0 && q <= 1.0))  // NaN fails both
    return std::nullopt;
  return q;
}

// "token;q=0.5" entries; an entry that cannot be read yields nothing.
std::optional<WeightedToken> parseEntry(const std::string& entry) {
  std::vector<std::string> parts = split(entry, ';');
  // Every part after the token must be a q parameter, so "gzip;level=9" is dropped whole.
  WeightedToken result{parts[0]};
  if (result.token.empty())
    return std::nullopt;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::optional<double> q = parseQ(parts[i]);
    if (!q)
      return std::nullopt;
    result.q = *q;
  }
  return result;
}

bool isLanguageTag(const std::string& tag) {
  std::size_t subtagLength = 0;
  for (char c : tag) {
    if (c == '-') {
      if (subtagLength == 0)
        return false;
      subtagLength = 0;
    } else if (std::isalnum(static_cast<unsigned char>(c)) && ++subtagLength <= 8) {
      continue;
    } else {
      return false;
    }
  }
  return subtagLength > 0;
}

struct MediaRange {
  std::string type;     // lower case; "*" for any
  std::string subtype;  // lower case; "*" for any
  double q = 1.0;
};

bool isToken(const std::string& s) {
  static const std::string kSymbols = "!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kSymbols.find(c) != std::string::npos;
  });
}

// "type/subtype;name=value;q=0.5". Parameters other than q are allowed and do not matter here;
// an entry that cannot be read yields nothing.
std::optional<MediaRange> parseMediaRange(const std::string& entry) {
  std::vector<std::string> parts = split(entry, ';');
  std::size_t slash = parts[0].find('/');
  if (slash == std::string::npos)
    return std::nullopt;
  MediaRange range{boost::algorithm::to_lower_copy(parts[0].substr(0, slash)),
                   boost::algorithm::to_lower_copy(parts[0].substr(slash + 1))};
  if (!isToken(range.type) || !isToken(range.subtype) ||
      (range.type == "*" && range.subtype != "*"))
    return std::nullopt;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::size_t equals = parts[i].find('=');
    if (equals == std::string::npos || !isToken(parts[i].substr(0, equals)))
      return std::nullopt;
    // Other parameters are accepted and skipped; only q, in either case, is read.
    if (boost::algorithm::to_lower_copy(parts[i].substr(0, equals)) != "q")
      continue;
    std::optional<double> q = parseQ(parts[i]);
    if (!q)
      return std::nullopt;
    range.q = *q;
  }
  return range;
}

// How closely a range names HTML: 3 for text/html, 2 for text/*, 1 for */*, 0 not at all.
int htmlSpecificity(const MediaRange& range) {
  if (range.type == "*")
    return 1;
  if (range.type != "text")
    return 0;
  return range.subtype == "html" ? 3 : range.subtype == "*" ? 2 : 0;
}

}  // namespace

std::string preferredLanguage(const std::string& acceptLanguage) {
  std::string best;
  double bestQ = 0.0;
  for (const std::string& entry : split(acceptLanguage, ',')) {
    std::optional<WeightedToken> t = parseEntry(entry);
    // The strict > keeps the first entry on a tie. Because bestQ starts at 0, an entry with q=0 is
    // never chosen.
    if (t && isLanguageTag(t->token) && t->q > bestQ) {
      best = t->token;
      bestQ = t->q;
    }
  }
  return best;
}

bool acceptsGzip(const std::string& acceptEncoding) {
  if (!mentionsGzip(acceptEncoding))
    return false;  // the common answers, "identity" or none, without parsing
  for (const std::string& entry : split(acceptEncoding, ',')) {
    std::optional<WeightedToken> t = parseEntry(entry);
    // The token is compared lower-cased, so "GZip;q=0.8" counts, while q=0 means refused.
    if (t && boost::algorithm::to_lower_copy(t->token) == "gzip" && t->q > 0.0)
      return true;
  }
  return false;
}

bool acceptsHtml(const std::string& accept) {
  for (const std::string& entry : split(accept, ',')) {
    std::optional<MediaRange> range = parseMediaRange(entry);
    if (range && htmlSpecificity(*range) == 3 && range->q > 0.0)
      return true;
  }
  return false;
}

bool allowsHtml(const std::string& accept) {
  // A blank Accept allows HTML, as if no header were sent.
  if (boost::algorithm::trim_copy(accept).empty())
    return true;
  int bestSpecificity = 0;
  double q = 0.0;
  for (const std::string& entry : split(accept, ',')) {
    std::optional<MediaRange> range = parseMediaRange(entry);
    const int specificity = range ? htmlSpecificity(*range) : 0;
    if (specificity > bestSpecificity || (specificity > 0 && specificity == bestSpecificity &&
                                          range->q > q)) {
      bestSpecificity = specificity;
      q = range->q;
    }
  }
  // A value naming no HTML-related range leaves q at 0, so "image/png" refuses HTML.
  return q > 0.0;
}

}  // namespace http
}  // namespace Wt
