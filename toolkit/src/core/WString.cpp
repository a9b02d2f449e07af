/*
 * Holds text as UTF-8: either a literal, or the result of looking up a message key in the current
 * session, plus {n} arguments filled in when the text is read. Keys and arguments live in an Extra
 * that is allocated on first need and deep-copied with the string. toUTF8() looks up the key again
 * for non-literal strings and then substitutes the arguments; comparison and concatenation go
 * through it.
 */
#include <Wt/WString>

#include <sstream>

#include "core/CurrentSession.h"
#include "core/Utf8.h"

namespace Wt {

const WString WString::Empty;

namespace {

std::string toUtf8(const std::string& value, CharEncoding encoding) {
  // Any encoding other than UTF8 is read as Latin-1.
  return encoding == UTF8 ? value : core::latin1ToUtf8(value);
}

std::string lookUp(const std::string& key) {
  std::string result;
  const core::SessionContext* session = core::SessionContext::current();
  if (session && session->resolveKey(key, result)) return result;
  return "??" + key + "??";
}

// Replaces {1}, {2}, ... by the arguments; other braces stay as they are.
std::string substitute(const std::string& text, const std::vector<std::string>& args) {
  // With no arguments, braces are not looked at, so "{1}" stays as written.
  if (args.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('{', pos);
    const std::size_t close = open == std::string::npos ? open : text.find('}', open);
    // When no further closed brace pair exists, the rest is copied as is.
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string number = text.substr(open + 1, close - open - 1);
    std::size_t index = 0;
    // At most five digits, so stoul cannot overflow. "{0}", "{x}" and numbers past the argument
    // count are not placeholders.
    bool isIndex = !number.empty() && number.size() < 6 &&
                   number.find_first_not_of("0123456789") == std::string::npos;
    if (isIndex) index = std::stoul(number);
    // "{1} of {2}" with arguments "3" and "7" gives "3 of 7".
    if (isIndex && index >= 1 && index <= args.size()) {
      out += args[index - 1];
      pos = close + 1;
    } else {
      out += '{';
      // Only the '{' is consumed and scanning resumes after it: "{{1}" with argument "a" gives
      // "{a".
      pos = open + 1;
    }
  }
  out.append(text, pos, std::string::npos);
  return out;
}

template <typename T>
std::string numberText(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

WString::WString() = default;
WString::WString(const wchar_t* value) : utf8_(core::wideToUtf8(value)) {}
WString::WString(const std::wstring& value) : utf8_(core::wideToUtf8(value)) {}
WString::WString(const char* value, CharEncoding encoding) : utf8_(toUtf8(value, encoding)) {}
WString::WString(const std::string& value, CharEncoding encoding)
    : utf8_(toUtf8(value, encoding)) {}

WString WString::fromUTF8(const std::string& value, bool checkValid) {
  return WString(checkValid ? core::sanitizeUtf8(value) : value, UTF8);
}

WString::WString(const WString& other)
    : utf8_(other.utf8_), extra_(other.extra_ ? std::make_unique<Extra>(*other.extra_) : nullptr) {}

WString::WString(WString&& other) noexcept = default;

WString& WString::operator=(const WString& other) {
  if (this != &other) {
    utf8_ = other.utf8_;
    extra_ = other.extra_ ? std::make_unique<Extra>(*other.extra_) : nullptr;
  }
  return *this;
}

WString& WString::operator=(WString&& other) noexcept = default;

WString::~WString() = default;

WString::Extra& WString::extra() {
  if (!extra_) extra_ = std::make_unique<Extra>();
  return *extra_;
}

const std::vector<std::string>& WString::args() const {
  // A shared empty list for strings that never got arguments.
  static const std::vector<std::string> none;
  return extra_ ? extra_->args : none;
}

WString WString::fromUTF8(const char* value, bool checkValid) {
  return fromUTF8(std::string(value), checkValid);
}

WString WString::tr(const char* key) { return tr(std::string(key)); }

WString WString::tr(const std::string& key) {
  WString result;
  // The key is kept so that resolved() and refresh() can look it up again.
  result.extra().key = key;
  result.utf8_ = lookUp(key);
  return result;
}

std::string WString::resolved() const { return literal() ? utf8_ : lookUp(extra_->key); }

std::string WString::toUTF8() const {
  return extra_ && !extra_->args.empty() ? substitute(resolved(), extra_->args) : resolved();
}
std::string WString::narrow() const { return core::utf8ToLatin1(toUTF8()); }
std::wstring WString::value() const { return core::utf8ToWide(toUTF8()); }

// A literal answers from its stored text; otherwise the key is resolved and the arguments applied.
bool WString::empty() const { return literal() ? utf8_.empty() : toUTF8().empty(); }

bool WString::refresh() {
  if (literal()) return false;
  std::string fresh = lookUp(extra_->key);
  // Returns true only when the lookup now yields different text. The arguments are kept and
  // applied on the next read.
  if (fresh == utf8_) return false;
  utf8_ = std::move(fresh);
  return true;
}

WString& WString::arg(const std::string& value, CharEncoding encoding) {
  extra().args.push_back(toUtf8(value, encoding));
  return *this;
}

WString& WString::arg(const char* value, CharEncoding encoding) {
  return arg(std::string(value), encoding);
}

WString& WString::arg(const std::wstring& value) {
  extra().args.push_back(core::wideToUtf8(value));
  return *this;
}

WString& WString::arg(const WString& value) {
  // The argument's text is taken now; later changes to value do not reach this string.
  extra().args.push_back(value.toUTF8());
  return *this;
}

WString& WString::arg(int value) { return arg(numberText(value), UTF8); }
WString& WString::arg(unsigned value) { return arg(numberText(value), UTF8); }
WString& WString::arg(long value) { return arg(numberText(value), UTF8); }
WString& WString::arg(unsigned long value) { return arg(numberText(value), UTF8); }
WString& WString::arg(long long value) { return arg(numberText(value), UTF8); }
WString& WString::arg(unsigned long long value) { return arg(numberText(value), UTF8); }
// Numbers use default stream formatting, so 3.14159265 becomes "3.14159" with six significant
// digits.
WString& WString::arg(double value) { return arg(numberText(value), UTF8); }

// The sum is built from both final texts, so it keeps no key or arguments, and refresh() has
// nothing to redo.
WString& WString::operator+=(const WString& rhs) {
  *this = fromUTF8(toUTF8() + rhs.toUTF8());
  return *this;
}

WString& WString::operator+=(const std::wstring& rhs) { return *this += WString(rhs); }
WString& WString::operator+=(const wchar_t* rhs) { return *this += WString(rhs); }
WString& WString::operator+=(const std::string& rhs) { return *this += WString(rhs); }
WString& WString::operator+=(const char* rhs) { return *this += WString(rhs); }

// Comparison is on final text, so a translated string equals a literal with the same resolved
// text.
bool operator==(const WString& lhs, const WString& rhs) { return lhs.toUTF8() == rhs.toUTF8(); }
bool operator!=(const WString& lhs, const WString& rhs) { return !(lhs == rhs); }
bool operator<(const WString& lhs, const WString& rhs) { return lhs.toUTF8() < rhs.toUTF8(); }

WString operator+(const WString& lhs, const WString& rhs) {
  WString result(lhs);
  return result += rhs;
}

WString operator+(const WString& lhs, const std::string& rhs) { return lhs + WString(rhs); }
WString operator+(const WString& lhs, const char* rhs) { return lhs + WString(rhs); }
WString operator+(const std::string& lhs, const WString& rhs) { return WString(lhs) + rhs; }
WString operator+(const char* lhs, const WString& rhs) { return WString(lhs) + rhs; }

}  // namespace Wt
