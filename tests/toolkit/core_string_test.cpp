// WString: encodings of narrow input, argument substitution and value semantics.
#include <gtest/gtest.h>

#include <string>

#include <Wt/WString>

namespace {

using Wt::WString;

// Each case builds a WString from narrow bytes under a given encoding and checks the UTF-8 result.
// Without an encoding argument, multi-byte input is read one byte per character, so the third
// case's two bytes become four.
TEST(CoreString, NarrowInputIsReadPerEncoding) {
  struct Case {
    const char* name;
    WString value;
    std::string utf8;
  };
  const Case cases[] = {
      {"Latin-1 byte, LocalEncoding", WString("\xF3", Wt::LocalEncoding), "\xC3\xB3"},
      {"UTF-8 bytes, UTF8", WString(std::string("\xC3\xB3"), Wt::UTF8), "\xC3\xB3"},
      {"UTF-8 bytes read as Latin-1", WString("\xC3\xB3"), "\xC3\x83\xC2\xB3"},
      {"DefaultEncoding is Latin-1", WString("\xF3", Wt::DefaultEncoding), "\xC3\xB3"},
      {"fromUTF8", WString::fromUTF8("Zażółć"), "Zażółć"},
      {"wide", WString(L"żółw"), "żółw"},
      {"fromUTF8 repairs when asked", WString::fromUTF8("a\xFF" "b", true), "a\xEF\xBF\xBD" "b"},
      {"ASCII is the same everywhere", WString("plain"), "plain"},
  };
  // The streamed case name labels any failure, since all the cases share one assertion.
  for (const Case& c : cases) EXPECT_EQ(c.value.toUTF8(), c.utf8) << c.name;
}

// narrow() writes characters that have no single-byte form as '?', while value() returns the wide
// text unchanged.
TEST(CoreString, ConvertsBackToLatin1AndWide) {
  WString s = WString::fromUTF8("ó and ż");
  EXPECT_EQ(s.narrow(), "\xF3 and ?");
  EXPECT_EQ(s.value(), L"ó and ż");
}

// Each arg() fills the next number, which may appear several times or not at all. Unfilled or
// non-numeric braces stay as written. Text inserted by an argument is not scanned again, so "{2}"
// survives.
TEST(CoreString, ArgumentsFillNumberedPlaceholders) {
  struct Case {
    WString value;
    std::string expected;
  };
  const Case cases[] = {
      {WString("{1} of {2}").arg(3).arg("ten"), "3 of ten"},
      {WString("{2}-{1}-{1}").arg("a").arg("b"), "b-a-a"},
      {WString("{1} {3} {x} {").arg("a"), "a {3} {x} {"},
      {WString("{1}").arg("{2}").arg("no"), "{2}"},
      {WString("{1}|{2}|{3}").arg(2.5).arg(-7L).arg(WString::fromUTF8("ż")), "2.5|-7|ż"},
      {WString("{1}").arg(std::string("\xF3")), "\xC3\xB3"},
      {WString("{1}").arg(std::string("\xC3\xB3"), Wt::UTF8), "\xC3\xB3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.toUTF8(), c.expected);
}

TEST(CoreString, ComparesAndConcatenatesByValue) {
  const WString a = WString::fromUTF8("ab");
  EXPECT_TRUE(a == "ab");
  EXPECT_TRUE("ab" == a);
  EXPECT_TRUE(a != std::string("ac"));
  EXPECT_TRUE(a < WString("b"));
  EXPECT_EQ((a + "c" + std::string("d")).toUTF8(), "abcd");
  EXPECT_EQ(("x" + a).toUTF8(), "xab");

  WString key = WString::tr("k");
  key += "!";
  EXPECT_TRUE(key.literal());
  EXPECT_EQ(key.toUTF8(), "??k??" "!");
  EXPECT_TRUE(WString::Empty.empty());
  EXPECT_FALSE(WString::tr("k").empty());
}

}  // namespace
