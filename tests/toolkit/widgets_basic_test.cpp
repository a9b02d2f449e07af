// Texts, images, links, buttons and the stacked widget: what each puts in the page.
#include <gtest/gtest.h>

#include <string>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WAnchor>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WDefaultLoadingIndicator>
#include <Wt/WImage>
#include <Wt/WLink>
#include <Wt/WPushButton>
#include <Wt/WStackedWidget>
#include <Wt/WText>

#include "web/Renderer.h"

using namespace Wt;

namespace {

// The environment is declared before the application so that it exists when the application is
// built from it.
struct WidgetFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};

  template <typename W>
  W* add(W* widget, const std::string& id) {
    widget->setId(id);
    app.root()->addWidget(widget);
    return widget;
  }
  // Renders one widget on its own, as markup, with no page around it.
  static std::string html(WWidget* widget) { return web::Renderer::renderWidget(widget); }
};

}  // namespace

TEST_F(WidgetFixture, TextShowsMarkupOnlyFromWellFormedXhtmlWithoutScript) {
  // Each case gives the input, its format, whether setText accepts it, and the exact markup
  // expected.
  struct Case {
    WString text;
    TextFormat format;
    bool accepted;
    std::string html;
  };
  // Rejected XHTML (an unclosed tag, a bare '<') is shown escaped as plain text. Accepted XHTML
  // keeps its tags but loses event attributes, script elements, and an href whose value starts
  // with a JavaScript scheme, even after a leading space. The entity in the last case comes out as
  // raw bytes.
  const Case cases[] = {
      {WString::fromUTF8("a <b>bold</b> &amp; b"), XHTMLText, true,
       "<span id=\"t\">a <b>bold</b> &amp; b</span>"},
      {WString::fromUTF8("<b>unclosed"), XHTMLText, false,
       "<span id=\"t\">&lt;b&gt;unclosed</span>"},
      {WString::fromUTF8("1 < 2"), XHTMLText, false, "<span id=\"t\">1 &lt; 2</span>"},
      {WString::fromUTF8("<b>x</b>"), PlainText, true,
       "<span id=\"t\">&lt;b&gt;x&lt;/b&gt;</span>"},
      {WString::fromUTF8("<i onclick=\"steal()\">x</i><script>steal()</script>"), XHTMLText, true,
       "<span id=\"t\"><i>x</i></span>"},
      {WString::fromUTF8("<a href=\" JavaScript:steal()\" title=\"t\">x</a>"), XHTMLText, true,
       "<span id=\"t\"><a title=\"t\">x</a></span>"},
      {WString::fromUTF8("a&nbsp;b"), XHTMLText, true, "<span id=\"t\">a\xC2\xA0" "b</span>"},
  };
  for (const Case& c : cases) {
    // Every case reuses the id "t", so each text is deleted at the end of its turn, before the
    // next one is added under the same id.
    auto* text = add(new WText(), "t");
    text->setTextFormat(c.format);
    EXPECT_EQ(text->setText(c.text), c.accepted) << c.text.toUTF8();
    EXPECT_EQ(html(text), c.html) << c.text.toUTF8();
    delete text;
  }
}

TEST_F(WidgetFixture, TextThatIsNotInlineIsABlock) {
  auto* text = add(new WText(WString::fromUTF8("x")), "t");
  // Leaving inline mode changes the element from span to div.
  text->setInline(false);
  EXPECT_EQ(html(text), "<div id=\"t\">x</div>");
}

TEST_F(WidgetFixture, ImageAndButtonAttributes) {
  auto* image = add(new WImage(WLink("/img/logo.png"), WString::fromUTF8("Logo \"x\"")), "i");
  // The double quotes in the alt text are escaped as &quot; inside the attribute.
  EXPECT_EQ(html(image), "<img id=\"i\" src=\"/img/logo.png\" alt=\"Logo &quot;x&quot;\">");
  image->setImageLink(WLink("other.png"));
  // Changing the link after a render only marks the attributes for repainting; nothing is rendered
  // again here.
  EXPECT_TRUE(image->repaintFlags() & RepaintAttributes);

  auto* button = add(new WPushButton(), "b");
  button->setStyleClass("Wt-btn");
  // The class comes before type="button" in the button's markup.
  EXPECT_EQ(html(button), "<button id=\"b\" class=\"Wt-btn\" type=\"button\"></button>");
  button->setText(WString::fromUTF8("<go>"));
  // Button text is plain: markup characters are escaped and not interpreted.
  EXPECT_EQ(html(button), "<button id=\"b\" class=\"Wt-btn\" type=\"button\">&lt;go&gt;</button>");
}

TEST_F(WidgetFixture, AnchorHrefFollowsItsLink) {
  struct Case {
    WLink link;
    std::string attributes;
  };
  // An empty link gives no href, and an external URL keeps its query with & escaped. An internal
  // path gets a relative href without the leading slash, plus data-wt-path holding the full path.
  const Case cases[] = {
      {WLink(), ""},
      {WLink("http://example.org/a?b=1&c=2"), " href=\"http://example.org/a?b=1&amp;c=2\""},
      {WLink(WLink::InternalPath, "/menu_help"),
       " href=\"menu_help\" data-wt-path=\"/menu_help\""},
      {WLink(WLink::InternalPath, "/"), " href=\"./\" data-wt-path=\"/\""},
      // A first segment with a colon would otherwise read as a URL scheme.
      {WLink(WLink::InternalPath, "/javascript:alert(1)"),
       " href=\"./javascript:alert(1)\" data-wt-path=\"/javascript:alert(1)\""},
      {WLink(WLink::InternalPath, "/a b/\"c\""),
       " href=\"a%20b/%22c%22\" data-wt-path=\"/a b/&quot;c&quot;\""},
      // Below <base href>, "//host/x" and "/\host/x" would name another site.
      {WLink(WLink::InternalPath, "//evil.example/x"),
       " href=\"evil.example/x\" data-wt-path=\"/evil.example/x\""},
      {WLink(WLink::InternalPath, "///a//b/"), " href=\"a/b/\" data-wt-path=\"/a/b/\""},
      {WLink(WLink::InternalPath, "/\\evil.example"),
       " href=\"%5Cevil.example\" data-wt-path=\"/\\evil.example\""},
  };
  for (const Case& c : cases) {
    auto* anchor = add(new WAnchor(c.link, WString::fromUTF8("go")), "a");
    // The inner text widget also gets a fixed id, so the whole anchor markup can be compared as
    // one string.
    anchor->textWidget()->setId("at");
    EXPECT_EQ(html(anchor), "<a id=\"a\"" + c.attributes + "><span id=\"at\">go</span></a>");
    // Deleted before the next case, which reuses the id "a".
    delete anchor;
  }
}

TEST_F(WidgetFixture, AnchorHoldsAddedWidgetsAndItsImage) {
  auto* anchor = add(new WAnchor(), "a");
  auto* image = new WImage(WLink("logo.png"), WString::fromUTF8("L"));
  image->setId("i");
  anchor->addWidget(image);
  // The anchor has no text, so the added image is its only content.
  EXPECT_EQ(html(anchor), "<a id=\"a\"><img id=\"i\" src=\"logo.png\" alt=\"L\"></a>");
  EXPECT_EQ(image->parent(), anchor);
}

TEST_F(WidgetFixture, StackShowsItsFirstWidgetAndHidesTheOthers) {
  auto* stack = add(new WStackedWidget(), "s");
  // An empty stack has no current widget, which it reports as index -1.
  EXPECT_EQ(stack->currentIndex(), -1);
  EXPECT_EQ(stack->currentWidget(), nullptr);
  WContainerWidget* pages[3];
  // Adding the first page makes it current, and every later page starts hidden.
  for (auto*& page : pages) stack->addWidget(page = new WContainerWidget());
  EXPECT_TRUE(stack->hasStyleClass("Wt-stack"));
  EXPECT_EQ(stack->currentIndex(), 0);
  EXPECT_FALSE(pages[0]->isHidden());
  EXPECT_TRUE(pages[1]->isHidden());
  EXPECT_TRUE(pages[2]->isHidden());

  stack->setCurrentWidget(pages[2]);
  EXPECT_EQ(stack->currentIndex(), 2);
  EXPECT_TRUE(pages[0]->isHidden());
  EXPECT_FALSE(pages[2]->isHidden());

  // Deleting the current page moves the selection to index 0.
  delete pages[2];  // the current one goes: the first remaining is shown
  EXPECT_EQ(stack->currentWidget(), pages[0]);
  EXPECT_FALSE(pages[0]->isHidden());
  stack->setCurrentIndex(7);  // out of range: nothing changes
  EXPECT_EQ(stack->currentIndex(), 0);
}

TEST_F(WidgetFixture, StackFadesInTheShownWidgetOnlyOnceRendered) {
  auto* stack = add(new WStackedWidget(), "s");
  stack->setTransitionAnimation(WAnimation(WAnimation::Fade, WAnimation::Linear, 250));
  auto* first = new WContainerWidget(stack);
  auto* second = new WContainerWidget(stack);
  stack->setCurrentIndex(1);  // before the first render: no animation
  EXPECT_EQ(html(stack).find("Wt-fade-in"), std::string::npos);

  stack->setCurrentIndex(0);
  // Only the newly shown child carries the fade, with the duration and easing that were set, while
  // the other child gets display:none.
  const std::string shown = html(first);
  EXPECT_NE(shown.find("animation:Wt-fade-in 250ms linear"), std::string::npos) << shown;
  EXPECT_NE(html(second).find("display:none"), std::string::npos);
  EXPECT_EQ(html(first).find("Wt-fade-in"), std::string::npos);  // played once
}

TEST_F(WidgetFixture, DefaultLoadingIndicatorIsAHiddenText) {
  WLoadingIndicator* indicator = app.loadingIndicator();
  ASSERT_NE(indicator, nullptr);
  // The indicator's widget is a text with the Wt-loading class, hidden until needed. setMessage
  // changes that same widget in place, so the pointer taken here shows the new message.
  WWidget* widget = indicator->widget();
  EXPECT_TRUE(widget->hasStyleClass("Wt-loading"));
  EXPECT_TRUE(widget->isHidden());
  EXPECT_EQ(dynamic_cast<WText*>(widget)->text().toUTF8(), "Loading...");
  indicator->setMessage(WString::fromUTF8("Wait"));
  EXPECT_EQ(dynamic_cast<WText*>(widget)->text().toUTF8(), "Wait");
}
