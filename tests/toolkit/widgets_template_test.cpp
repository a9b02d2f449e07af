// WTemplate: placeholders, escaping of what is bound, and ownership of bound widgets.
#include <gtest/gtest.h>

#include <string>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WTemplate>
#include <Wt/WText>

#include "web/Renderer.h"

using namespace Wt;

namespace {

// Each test gets a fresh test environment, an application on it and a template under the root with
// id "tpl", so the rendered markup starts with a known opening tag.
struct TemplateFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};
  WTemplate* tpl = nullptr;

  void SetUp() override {
    tpl = new WTemplate(app.root());
    tpl->setId("tpl");
  }

  static WText* text(const std::string& id, const char* value) {
    auto* t = new WText(WString::fromUTF8(value));
    t->setId(id);
    return t;
  }
  // The lambda captures the flag by reference, so the flag must stay alive for as long as the
  // widget may still be destroyed.
  static bool watchDeletion(WWidget* widget, bool& deleted) {
    deleted = false;
    widget->destroyed().connect([&deleted] { deleted = true; });
    return true;
  }
  // The template's inner markup.
  std::string inner() {
    // Strips the template's own element: the fixed opening tag is checked, then it and the 6
    // characters of the closing "</div>" are cut off.
    const std::string html = web::Renderer::renderWidget(tpl);
    const std::string open = "<div id=\"tpl\">";
    EXPECT_EQ(html.compare(0, open.size(), open), 0) << html;
    return html.substr(open.size(), html.size() - open.size() - 6);
  }
};

}  // namespace

TEST_F(TemplateFixture, PlaceholdersAreFilledInsideNestedElementsKeepingWhitespace) {
  tpl->setTemplateText(WString::fromUTF8(
      "  <div class=\"main\">\t${header}\t\t<p style=\"clear:both;\">${name}, $$5</p></div>"
      "\t${missing}\t"));
  tpl->bindWidget("header", text("h", "Head"));
  tpl->bindString("name", WString::fromUTF8("<i>you</i>"));
  EXPECT_EQ(inner(),
            "  <div class=\"main\">\t<span id=\"h\">Head</span>\t\t"
            "<p style=\"clear:both;\"><i>you</i>, $5</p></div>\t??missing??\t");
}

TEST_F(TemplateFixture, HostileTextsNeverBecomeScript) {
  struct Case {
    const char* templateText;
    WString value;
    TextFormat format;
    std::string inner;
  };
  // XHTML values lose script elements. Plain text is escaped, even inside attributes. An XHTML
  // value that does not parse is escaped whole. A "javascript:" href is emptied. Event attributes
  // and scripts in the template text itself are removed.
  const Case cases[] = {
      {"<p>${v}</p>", WString::fromUTF8("<b>x</b><script>steal()</script>"), XHTMLText,
       "<p><b>x</b></p>"},
      {"<p>${v}</p>", WString::fromUTF8("<script>steal()</script>"), PlainText,
       "<p>&lt;script&gt;steal()&lt;/script&gt;</p>"},
      {"<p>${v}</p>", WString::fromUTF8("<b>unclosed"), XHTMLText, "<p>&lt;b&gt;unclosed</p>"},
      {"<a title=\"${v}\">x</a>", WString::fromUTF8("\"><script>'"), PlainText,
       "<a title=\"&quot;&gt;&lt;script&gt;&#39;\">x</a>"},
      {"<a href=\"${v}\">x</a>", WString::fromUTF8("javascript:steal()"), PlainText,
       "<a href=\"\">x</a>"},
      {"<div onmouseover=\"steal()\"><a href=\"javascript:steal()\">${v}</a><script>x</script>"
       "</div>",
       WString::fromUTF8("ok"), XHTMLText, "<div><a>ok</a></div>"},
  };
  for (const Case& c : cases) {
    tpl->setTemplateText(WString::fromUTF8(c.templateText));
    // Binding "v" again replaces the previous case's string, so one case cannot carry over into
    // the next.
    tpl->bindString("v", c.value, c.format);
    EXPECT_EQ(inner(), c.inner) << c.templateText << " / " << c.value.toUTF8();
  }
}

TEST_F(TemplateFixture, TemplateTextThatIsNotWellFormedIsShownEscaped) {
  tpl->setTemplateText(WString::fromUTF8("<div>unclosed ${v}"));
  tpl->bindString("v", WString::fromUTF8("<b>v</b>"));
  EXPECT_EQ(inner(), "&lt;div&gt;unclosed <b>v</b>");
}

TEST_F(TemplateFixture, BindingAWidgetTakesItFromItsParentAndReplacesThePreviousBinding) {
  tpl->setTemplateText(WString::fromUTF8("<div>${a}</div>${b}"));
  auto* first = text("first", "1");
  app.root()->addWidget(first);
  tpl->bindWidget("a", first);
  EXPECT_EQ(first->parent(), tpl);
  // -1 means the widget is no longer a child of the root container.
  EXPECT_EQ(app.root()->indexOf(first), -1);

  bool firstDeleted;
  watchDeletion(first, firstDeleted);
  tpl->bindWidget("a", first);  // the same widget again changes nothing
  EXPECT_FALSE(firstDeleted);

  auto* second = text("second", "2");
  tpl->bindWidget("a", second);
  EXPECT_TRUE(firstDeleted);
  EXPECT_EQ(tpl->resolveWidget("a"), second);

  tpl->bindWidget("b", second);  // moves: "a" is left unbound
  EXPECT_EQ(tpl->resolveWidget("a"), nullptr);
  EXPECT_EQ(inner(), "<div>??a?\?</div><span id=\"second\">2</span>");

  tpl->bindString("b", WString::fromUTF8("s"));  // a string replaces (and deletes) the widget
  EXPECT_EQ(tpl->resolveWidget("b"), nullptr);
  EXPECT_EQ(tpl->childWidgets().size(), 0u);
}

TEST_F(TemplateFixture, TakenOrDeletedWidgetsAreUnbound) {
  tpl->setTemplateText(WString::fromUTF8("${a}|${b}|${c}"));
  auto* a = text("a", "A");
  auto* b = text("b", "B");
  tpl->bindWidget("a", a);
  tpl->bindWidget("b", b);
  tpl->bindWidget("c", nullptr);

  EXPECT_EQ(tpl->takeWidget("a"), a);
  EXPECT_EQ(a->parent(), nullptr);
  // Deleting a bound widget outside the template unbinds it, so "b" then renders as unbound.
  delete b;
  EXPECT_EQ(inner(), "??a??|??b??|");
  delete a;

  bool deleted;
  auto* c = text("c", "C");
  watchDeletion(c, deleted);
  tpl->bindWidget("c", c);
  // clear() deletes the bound widgets and drops every binding, including the null one for "c".
  tpl->clear();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(inner(), "??a??|??b??|??c??");
}

TEST_F(TemplateFixture, AWidgetPlacedTwiceIsRenderedOnce) {
  tpl->setTemplateText(WString::fromUTF8("${w}${w}"));
  tpl->bindWidget("w", text("w", "x"));
  // A widget can stand only once in the page, so the second "${w}" renders nothing.
  EXPECT_EQ(inner(), "<span id=\"w\">x</span>");
}

TEST_F(TemplateFixture, ChangesAfterRenderingRepaintTheContent) {
  tpl->setTemplateText(WString::fromUTF8("<p>${v}</p>"));
  tpl->bindString("v", WString::fromUTF8("one"));
  web::Renderer renderer(app);
  // The page is rendered first so that the later binding reaches the client as an update that
  // replaces the template's inner markup.
  renderer.renderPage("sid", 300);
  tpl->bindString("v", WString::fromUTF8("two"));
  const std::string reply = renderer.renderUpdateReply();
  EXPECT_NE(reply.find("[\"inner\",\"tpl\",\"<p>two</p>\"]"), std::string::npos) << reply;
}
