// Conversions between UTF-8, Latin-1 and wide strings.
#ifndef WT_CORE_UTF8_H_
#define WT_CORE_UTF8_H_

#include <string>

namespace Wt {
namespace core {

std::string latin1ToUtf8(const std::string& latin1);
// Characters above U+00FF become '?'.
std::string utf8ToLatin1(const std::string& utf8);
std::string wideToUtf8(const std::wstring& wide);
std::wstring utf8ToWide(const std::string& utf8);
// Invalid sequences become U+FFFD.
std::string sanitizeUtf8(const std::string& utf8);

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_UTF8_H_
