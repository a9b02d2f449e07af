// The session's start: what the application prepares before the page, and the page it builds.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include <Wt/WAnchor>
#include <Wt/WImage>
#include <Wt/WLoadingIndicator>
#include <Wt/WText>

#include "AppTestSupport.h"

namespace apptest {
namespace {

// Checks what the constructor alone sets up, with the default "en" locale and an empty start path:
// the loading indicator's classes, the theme, the English title, and a root holding only the page
// template with id "main".
TEST(BrimzoAppStart, PreparesSessionBeforeThePage)
{
  BrimzoSession session;
  BrimzoApp& app = session.app();

  EXPECT_EQ("Wt-loading loading_indicator",
            app.loadingIndicator()->widget()->styleClass().toUTF8());
  EXPECT_EQ("polished", app.cssTheme());
  EXPECT_EQ("Tesmor track browser", app.title().toUTF8());

  // The root must hold exactly one widget, because session.page() reads widget(0) and every other
  // helper resolves its widget through that page.
  ASSERT_EQ(1, app.root()->count());
  Wt::WTemplate* page = session.page();
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("main", page->id());
}

TEST(BrimzoAppStart, StyleSheetsFollowTheThemeInOrder)
{
  BrimzoSession session;
  // Only the positions of three strings in the rendered head are compared: first the theme's
  // directory, then the player skin under the resources URL, then the application's own style
  // sheet.
  const std::string head = session.driver().renderPage();

  const std::string skin = Wt::WApplication::resourcesUrl() + "jPlayer/skin/jplayer.blue.monday.css";
  const std::size_t theme = head.find("themes/polished/");
  const std::size_t skinAt = head.find("href=\"" + skin + "\" media=\"all\"");
  const std::size_t ownAt = head.find("href=\"style/style.css\" media=\"all\"");
  ASSERT_NE(std::string::npos, theme);
  ASSERT_NE(std::string::npos, skinAt);
  ASSERT_NE(std::string::npos, ownAt);
  // Both comparisons are needed, because the three finds alone would pass with the sheets in any
  // order; a later sheet wins over an earlier one for equal selectors.
  EXPECT_LT(theme, skinAt);
  EXPECT_LT(skinAt, ownAt);
}

// The template texts must parse: an ill-formed one would reach the browser as escaped text.
TEST(BrimzoAppPage, TemplatesRenderAsMarkupInPageOrder)
{
  BrimzoSession session;
  const std::string body = session.driver().renderBody();

  EXPECT_EQ(std::string::npos, body.find("&lt;div"));
  const char* const inOrder[] = {"class=\"main-container\"", "class=\"headerGlow\"",
                                 "class=\"dropdownmenu\"", "class=\"content\"",
                                 "genre recognition", "class=\"footer\""};
  // Each marker is searched from the previous match onward. If the footer class came before "genre
  // recognition", for example, the last find would return npos and the assertion would name that
  // marker.
  std::size_t previous = 0;
  for (const char* marker : inOrder) {
    const std::size_t at = body.find(marker, previous);
    ASSERT_NE(std::string::npos, at) << marker;
    previous = at;
  }
}

TEST(BrimzoAppPage, WhitespaceSeparatesTheHeaderPartsAndOpensThePage)
{
  BrimzoSession session;
  const std::string body = session.driver().renderBody();

  // The exact whitespace is fixed here: two spaces after the page's opening tag and a tab after
  // the container's opening tag.
  EXPECT_NE(std::string::npos, body.find("id=\"main\">  <div class=\"main-container\">\t"));
  // The [^>]* parts accept any attributes, so the regex fixes only the element order and the
  // whitespace: tabs between the logo anchor and each button, then tabs and a single space before
  // the closing div.
  const std::regex header("<div class=\"headerGlow\">\t+<a [^>]*><img [^>]*></a>\t+"
                          "<button [^>]*lang_button_en[^>]*></button>\t+"
                          "<button [^>]*lang_button_pl[^>]*></button>\t+ </div>");
  EXPECT_TRUE(std::regex_search(body, header)) << body;
}

TEST(BrimzoAppPage, HeaderHoldsLogoAndTwoEmptyButtons)
{
  BrimzoSession session;
  Wt::WTemplate* header = session.header();
  ASSERT_NE(nullptr, header);
  EXPECT_EQ("header", header->styleClass().toUTF8());
  EXPECT_EQ(session.page(), header->parent());

  Wt::WAnchor* anchor = header->resolve<Wt::WAnchor*>("anchor_tesmor");
  ASSERT_NE(nullptr, anchor);
  // A null link means the logo anchor leads nowhere; only its inline style and its single image
  // child are fixed.
  EXPECT_TRUE(anchor->link().isNull());
  EXPECT_EQ("margin-top:22px; display:inline-block; margin-left:40px",
            anchor->attributeValue("style").toUTF8());
  ASSERT_EQ(1, anchor->count());
  Wt::WImage* logo = dynamic_cast<Wt::WImage*>(anchor->widget(0));
  ASSERT_NE(nullptr, logo);
  EXPECT_EQ("/wt/style/img/logo.png", logo->imageLink().url());
  EXPECT_EQ("TESMOR", logo->alternateText().toUTF8());

  ASSERT_NE(nullptr, session.enButton());
  ASSERT_NE(nullptr, session.plButton());
  // The buttons carry no text; the language they stand for is shown only through the classes
  // checked in BrimzoAppActiveButton.
  EXPECT_TRUE(session.enButton()->text().empty());
  EXPECT_TRUE(session.plButton()->text().empty());

  Wt::WTemplate* footer = session.footer();
  ASSERT_NE(nullptr, footer);
  EXPECT_EQ("footer", footer->styleClass().toUTF8());
  // The footer template has an empty template text, so it renders only its own element with the
  // "footer" class.
  EXPECT_TRUE(footer->templateText().empty());
}

TEST(BrimzoAppPage, MenuAndContentStackAfterTheBuild)
{
  BrimzoSession session;
  Wt::WMenu* menu = session.menu();
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(session.page(), menu->parent());
  EXPECT_EQ("dropdown mainmenu", menu->styleClass().toUTF8());
  // Right after the build there are three entries, and the second one (index 1, genre recognition)
  // is current in both the menu and the stack.
  ASSERT_EQ(3, menu->count());
  EXPECT_EQ(1, menu->currentIndex());

  Wt::WStackedWidget* stack = session.stack();
  ASSERT_NE(nullptr, stack);
  // The page's "contentsstack" must be the same stack that the menu drives, or selecting an entry
  // would switch contents somewhere else.
  EXPECT_EQ(stack, menu->contentsStack());
  EXPECT_EQ("contents main_page", stack->styleClass().toUTF8());
  ASSERT_EQ(3, stack->count());
  EXPECT_EQ(1, stack->currentIndex());

  // Explorer view loaded at once, still without a table.
  ExplorerControls* explorer = session.explorer();
  ASSERT_NE(nullptr, explorer);
  // The explorer view's parent is stack->widget(0), which is the container that session.explorer()
  // reaches through itemAt(0)->contents().
  EXPECT_EQ(stack->widget(0), explorer->parent());
  EXPECT_EQ("marginforanim", explorer->styleClass().toUTF8());
  EXPECT_EQ(0, explorer->count());

  Wt::WContainerWidget* genre = dynamic_cast<Wt::WContainerWidget*>(stack->widget(1));
  ASSERT_NE(nullptr, genre);
  ASSERT_EQ(1, genre->count());
  Wt::WText* genreText = dynamic_cast<Wt::WText*>(genre->widget(0));
  ASSERT_NE(nullptr, genreText);
  EXPECT_EQ("genre recognition", genreText->text().toUTF8());

  Wt::WContainerWidget* help = dynamic_cast<Wt::WContainerWidget*>(stack->widget(2));
  ASSERT_NE(nullptr, help);
  // The help container is still empty; its text is placed only when the entry is first selected,
  // as the next test shows.
  EXPECT_EQ(0, help->count());
}

TEST(BrimzoAppPage, HelpPageIsPlacedWhenFirstSelected)
{
  BrimzoSession session;
  session.select(2);

  Wt::WContainerWidget* help = dynamic_cast<Wt::WContainerWidget*>(session.stack()->widget(2));
  ASSERT_NE(nullptr, help);
  ASSERT_EQ(1, help->count());
  Wt::WText* text = dynamic_cast<Wt::WText*>(help->widget(0));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ("help", text->text().toUTF8());
  // Selecting index 2 fills the help container and sets the path to the base "/" followed by that
  // entry's path component.
  EXPECT_EQ("/menu_help", session.app().internalPath());
}

// Each case pairs a start path with the base path the menu is expected to take: "" gives "/" and
// "/a" gives "/a/".
struct BasePathCase {
  const char* startPath;
  const char* basePath;
};

class BrimzoAppBasePath : public testing::TestWithParam<BasePathCase> {};

TEST_P(BrimzoAppBasePath, EntriesLiveBelowTheStartPath)
{
  const BasePathCase& c = GetParam();
  BrimzoSession session("en", c.startPath);
  Wt::WMenu* menu = session.menu();

  const std::string base = c.basePath;
  EXPECT_EQ(base, menu->internalBasePath());
  const char* const components[] = {"menu_explorer", "menu_genre_recognition", "menu_help"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(components[i], menu->itemAt(i)->pathComponent()) << i;
  // The genre entry is current after the build, so with base "/a/" the path becomes
  // "/a/menu_genre_recognition"; the explorer has no table because its entry was never selected.
  EXPECT_EQ(base + "menu_genre_recognition", session.app().internalPath());
  EXPECT_EQ(0, session.explorer()->count());
}

INSTANTIATE_TEST_SUITE_P(StartPaths, BrimzoAppBasePath,
                         testing::Values(BasePathCase{"", "/"}, BasePathCase{"/a", "/a/"}));

struct ActiveButtonCase {
  const char* locale;
  const char* enClass;
  const char* plClass;
};

class BrimzoAppActiveButton : public testing::TestWithParam<ActiveButtonCase> {};

TEST_P(BrimzoAppActiveButton, SessionLanguageButtonIsActive)
{
  const ActiveButtonCase& c = GetParam();
  BrimzoSession session(c.locale);
  EXPECT_EQ(c.enClass, session.enButton()->styleClass().toUTF8());
  EXPECT_EQ(c.plClass, session.plButton()->styleClass().toUTF8());
}

// At start, an idle button's class ends with a space after "Wt-btn"; the idle strings expected
// after a click in LanguageSwitchTest have no such space.
const char kEnActive[] = "lang_button lang_button_en Wt-btn active";
const char kEnIdle[] = "lang_button lang_button_en Wt-btn ";
const char kPlActive[] = "lang_button lang_button_pl Wt-btn active";
const char kPlIdle[] = "lang_button lang_button_pl Wt-btn ";

// In these cases, "pl" and "pl-PL" make the Polish button active, while "en-US" and the empty
// locale leave the English one active.
INSTANTIATE_TEST_SUITE_P(Locales, BrimzoAppActiveButton,
                         testing::Values(ActiveButtonCase{"pl", kEnIdle, kPlActive},
                                         ActiveButtonCase{"pl-PL", kEnIdle, kPlActive},
                                         ActiveButtonCase{"en-US", kEnActive, kPlIdle},
                                         ActiveButtonCase{"", kEnActive, kPlIdle}));

// Two sessions exist at the same time, each with a built explorer table, and only the first is
// ended.
TEST(BrimzoAppSessions, EndingOneSessionLeavesTheOtherUntouched)
{
  auto first = std::make_unique<BrimzoSession>("en");
  auto second = std::make_unique<BrimzoSession>("pl");
  first->select(0);
  second->select(0);
  Wt::WTable* secondTable = second->table();
  ASSERT_NE(nullptr, secondTable);

  first.reset();

  // The current instance must be the second session right after the first is destroyed, not a
  // pointer left behind by the destroyed one.
  EXPECT_EQ(&second->app(), Wt::WApplication::instance());
  EXPECT_EQ(secondTable, second->table());
  EXPECT_EQ("Eksplorator", second->menu()->itemAt(0)->text().toUTF8());
  // Leaving and returning still works in the remaining session; this test checks only that a table
  // exists afterwards.
  second->select(2);
  second->select(0);
  EXPECT_NE(nullptr, second->table());
}

}  // namespace
}  // namespace apptest
