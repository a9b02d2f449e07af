// Small value types: lengths, flags and links.
#include <gtest/gtest.h>

#include <Wt/WException>
#include <Wt/WFlags>
#include <Wt/WGlobal>
#include <Wt/WLength>
#include <Wt/WLink>

namespace {

using Wt::WLength;

// Pixels are computed at a 16px font. 1.5em is 24 and 2ex is 16, an inch is 96px so 0.25in is 24,
// and 2.54cm is 96. 12pt and 1pc are each 16. A percentage counts against the font size here, so
// 100% is 16. Auto and the default length count as 0.
TEST(CoreLength, CssTextAndPixels) {
  struct Case {
    WLength length;
    const char* css;
    double pixels;  // at the default 16px font
  };
  const Case cases[] = {
      {WLength(), "auto", 0},
      {WLength::Auto, "auto", 0},
      {WLength(100, WLength::Percentage), "100%", 16},
      {WLength(20), "20px", 20},
      {WLength(1.5, WLength::FontEm), "1.5em", 24},
      {WLength(2, WLength::FontEx), "2ex", 16},
      {WLength(0.25, WLength::Inch), "0.25in", 24},
      {WLength(2.54, WLength::Centimeter), "2.54cm", 96},
      {WLength(12, WLength::Point), "12pt", 16},
      {WLength(1, WLength::Pica), "1pc", 16},
      {WLength(-3.125, WLength::Millimeter), "-3.125mm", -3.125 * 96 / 25.4},
      {WLength(0), "0px", 0},
  };
  // The CSS text is used as the failure label for the pixel check, since the cases have no names.
  for (const Case& c : cases) {
    EXPECT_EQ(c.length.cssText(), c.css);
    EXPECT_DOUBLE_EQ(c.length.toPixels(), c.pixels) << c.css;
  }
  // A default length equals Auto, but zero pixels is a real length. Equal numbers in different
  // units are unequal.
  EXPECT_EQ(WLength(), WLength::Auto);
  EXPECT_NE(WLength(0), WLength::Auto);
  EXPECT_NE(WLength(10), WLength(10, WLength::FontEm));
}

// Verticals is Left plus Right, Horizontals is Top plus Bottom, and All is all four. The & of
// flags can be tested as a boolean, and clear() removes one flag, so ! then reports none set.
TEST(CoreFlags, CombineTestAndClear) {
  Wt::WFlags<Wt::Side> sides = Wt::Left | Wt::Right;
  EXPECT_TRUE(sides == Wt::Verticals);
  EXPECT_TRUE(sides & Wt::Left);
  EXPECT_FALSE(sides & Wt::Top);
  EXPECT_TRUE(sides.testFlag(Wt::Right));
  EXPECT_FALSE((sides & Wt::All).testFlag(Wt::Top));
  EXPECT_EQ(Wt::All & ~sides, Wt::Horizontals);
  EXPECT_EQ(sides | Wt::Top | Wt::Bottom, Wt::All);
  EXPECT_TRUE(!Wt::None);
  Wt::WFlags<Wt::ViewItemRenderFlag> render = 0;
  render |= Wt::RenderSelected;
  EXPECT_EQ(render, Wt::RenderSelected);
  render.clear(Wt::RenderSelected);
  EXPECT_TRUE(!render);
}

// An internal path given with a leading '#' compares equal to one given without it. A Url link
// with the same text differs because its type differs. An empty string makes a null link, and
// building a Resource link from text throws.
TEST(CoreLink, TypesValuesAndEquality) {
  Wt::WLink url("http://example.org/a.mp3");
  Wt::WLink path(Wt::WLink::InternalPath, "#/menu_help");
  EXPECT_EQ(url.type(), Wt::WLink::Url);
  EXPECT_EQ(path.type(), Wt::WLink::InternalPath);
  EXPECT_EQ(path.internalPath().toUTF8(), "/menu_help");
  EXPECT_TRUE(Wt::WLink().isNull());
  EXPECT_TRUE(Wt::WLink("").isNull());
  EXPECT_FALSE(path.isNull());
  EXPECT_EQ(path, Wt::WLink(Wt::WLink::InternalPath, "/menu_help"));
  EXPECT_NE(Wt::WLink("/menu_help"), Wt::WLink(Wt::WLink::InternalPath, "/menu_help"));
  EXPECT_THROW(Wt::WLink(Wt::WLink::Resource, "x"), Wt::WException);
}

}  // namespace
