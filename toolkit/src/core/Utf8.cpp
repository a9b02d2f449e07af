/*
 * Converts between encodings one code point at a time: decodeOne reads a UTF-8 sequence and
 * appendCodePoint writes one. Every conversion from UTF-8 goes through decodeOne, so malformed
 * input always becomes U+FFFD rather than failing. latin1ToUtf8 maps each byte straight to the
 * code point of the same value.
 */
#include "core/Utf8.h"

namespace Wt {
namespace core {

namespace {

// Picks the shortest form by range. For example, U+00E9 becomes 0xC3 0xA9, and U+20AC becomes 0xE2
// 0x82 0xAC.
void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

const char32_t kReplacement = 0xFFFD;

// Decodes the sequence at s[pos]; advances pos. Invalid input gives kReplacement and skips one
// byte.
char32_t decodeOne(const std::string& s, std::size_t& pos) {
  const unsigned char lead = static_cast<unsigned char>(s[pos]);
  // The lead byte's high bits give the length: 0xxxxxxx is 1 byte, 110xxxxx is 2, 1110xxxx is 3
  // and 11110xxx is 4. A stray continuation byte or 0xF8 and above gives 0.
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > s.size()) {
    ++pos;
    return kReplacement;
  }
  // Keeps only the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and 0x07 for 4.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(s[pos + i]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded again and
      // may start a valid character.
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  pos += length;
  // Rejects overlong forms (0xC0 0x80 decodes to 0, below 0x80), surrogates and values past
  // U+10FFFF. Here pos has already moved past the whole sequence.
  if (c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

}  // namespace

std::string latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) appendCodePoint(out, static_cast<unsigned char>(ch));
  return out;
}

std::string utf8ToLatin1(const std::string& utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = decodeOne(utf8, pos);
    // A three-byte "€" becomes a single '?'.
    out += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string wideToUtf8(const std::wstring& wide) {
  std::string out;
  for (wchar_t ch : wide) appendCodePoint(out, static_cast<char32_t>(ch));
  return out;
}

std::wstring utf8ToWide(const std::string& utf8) {
  std::wstring out;
  for (std::size_t pos = 0; pos < utf8.size();)
    out += static_cast<wchar_t>(decodeOne(utf8, pos));
  return out;
}

std::string sanitizeUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) appendCodePoint(out, decodeOne(utf8, pos));
  return out;
}

}  // namespace core
}  // namespace Wt
