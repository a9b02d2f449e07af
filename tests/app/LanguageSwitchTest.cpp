// The language buttons: classes, locale, and the localized texts that follow the locale.
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <Wt/WEvent>
#include <Wt/WStandardItemModel>
#include <Wt/WTableView>
#include <Wt/WText>

#include "AppTestSupport.h"

namespace apptest {
namespace {

// After a click, an idle class ends at "Wt-btn" with no trailing space, unlike the idle strings
// BrimzoAppTest expects at start.
const char kEnActive[] = "lang_button lang_button_en Wt-btn active";
const char kEnIdle[] = "lang_button lang_button_en Wt-btn";
const char kPlActive[] = "lang_button lang_button_pl Wt-btn active";
const char kPlIdle[] = "lang_button lang_button_pl Wt-btn";

struct Texts {
  const char* title;
  const char* explorer;
  const char* genre;
  const char* help;
};

const Texts kEnglish = {"Tesmor track browser", "Explorer", "Genre recognition", "Help"};
const Texts kPolish = {"Tesmor – przeglądarka utworów", "Eksplorator",
                       "Rozpoznawanie gatunku", "Pomoc"};

// Checks the title and the three menu entries, in menu order.
void expectTexts(BrimzoSession& session, const Texts& texts)
{
  EXPECT_EQ(texts.title, session.app().title().toUTF8());
  EXPECT_EQ(texts.explorer, session.menu()->itemAt(0)->text().toUTF8());
  EXPECT_EQ(texts.genre, session.menu()->itemAt(1)->text().toUTF8());
  EXPECT_EQ(texts.help, session.menu()->itemAt(2)->text().toUTF8());
}

// A case gives the locale to start with, which button to click, the locale name expected
// afterwards, both button classes, and the texts.
struct SwitchCase {
  const char* startLocale;
  bool clickPolish;
  const char* locale;
  const char* enClass;
  const char* plClass;
  const Texts* texts;
};

class LanguageSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(LanguageSwitch, ClickSetsClassesLocaleAndTexts)
{
  const SwitchCase& c = GetParam();
  BrimzoSession session(c.startLocale);
  Wt::WPushButton* button = c.clickPolish ? session.plButton() : session.enButton();
  button->clicked().emit(Wt::WMouseEvent());

  EXPECT_EQ(c.locale, session.app().locale().name());
  EXPECT_EQ(c.enClass, session.enButton()->styleClass().toUTF8());
  EXPECT_EQ(c.plClass, session.plButton()->styleClass().toUTF8());
  expectTexts(session, *c.texts);
}

// A click sets the locale to exactly "en" or "pl" whatever the start, so "en-US" becomes "en";
// clicking the already active Polish button keeps the Polish state.
INSTANTIATE_TEST_SUITE_P(
    Clicks, LanguageSwitch,
    testing::Values(SwitchCase{"en", true, "pl", kEnIdle, kPlActive, &kPolish},
                    SwitchCase{"pl", false, "en", kEnActive, kPlIdle, &kEnglish},
                    SwitchCase{"pl", true, "pl", kEnIdle, kPlActive, &kPolish},
                    SwitchCase{"en-US", false, "en", kEnActive, kPlIdle, &kEnglish}));

TEST(LanguageSwitchSession, SwitchingBackAndForthFollowsEveryClick)
{
  BrimzoSession session("en");
  // Each click must take effect, including going back to English after a switch to Polish.
  session.plButton()->clicked().emit(Wt::WMouseEvent());
  session.enButton()->clicked().emit(Wt::WMouseEvent());
  expectTexts(session, kEnglish);
  session.plButton()->clicked().emit(Wt::WMouseEvent());
  expectTexts(session, kPolish);
}

TEST(LanguageSwitchSession, LeavesNavigationAndLiteralTextsAlone)
{
  BrimzoSession session("en");
  session.select(0);
  Wt::WTable* table = session.table();
  ASSERT_NE(nullptr, table);
  DestructionLog log;
  log.watch(table, "table");

  // Switching language keeps the current entry, the path and the same table.
  session.plButton()->clicked().emit(Wt::WMouseEvent());

  EXPECT_EQ(0, session.menu()->currentIndex());
  EXPECT_EQ("/menu_explorer", session.app().internalPath());
  EXPECT_FALSE(log.destroyed("table"));
  EXPECT_EQ(table, session.table());

  Wt::WTableView* view = dynamic_cast<Wt::WTableView*>(table->elementAt(0, 0)->widget(1));
  ASSERT_NE(nullptr, view);
  const boost::any header = view->model()->headerData(0, Wt::Horizontal, Wt::DisplayRole);
  // The model's header "Artist" and the genre page's text stay as they were built; they do not
  // follow the locale.
  EXPECT_EQ("Artist", boost::any_cast<Wt::WString>(header).toUTF8());
  Wt::WContainerWidget* genre = dynamic_cast<Wt::WContainerWidget*>(session.stack()->widget(1));
  EXPECT_EQ("genre recognition", dynamic_cast<Wt::WText*>(genre->widget(0))->text().toUTF8());
}

TEST(MessageBundle, RegionalLocaleFallsBackToLanguageFile)
{
  // The regional locale "pl-PL" is expected to show the same Polish texts as "pl".
  BrimzoSession session("pl-PL");
  expectTexts(session, kPolish);
}

TEST(MessageBundle, MissingFilesShowTheKey)
{
  BundleOverride bundle("messresbundle/no-such-bundle");
  BrimzoSession session("en");
  EXPECT_EQ("??tesmor_browser_title??", session.app().title().toUTF8());
}

// A key missing from the language file comes from the default file.
TEST(MessageBundle, KeyMissingForTheLanguageComesFromTheDefault)
{
  const std::string stem = testing::TempDir() + "brimzo_partial_bundle";
  {
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the session reads them.
    std::ofstream(stem + ".xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><messages>"
           "<message id=\"tesmor_browser_title\">Default title</message>"
           "<message id=\"menu_help\">Default help</message></messages>";
    std::ofstream(stem + "_pl.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><messages>"
           "<message id=\"menu_help\">Pomoc</message></messages>";
  }
  // The override is set before the session, so the session's construction reads the temporary
  // bundle; being declared first, it is unset only after the session is gone.
  BundleOverride bundle(stem);
  BrimzoSession session("pl-PL");

  EXPECT_EQ("Default title", session.app().title().toUTF8());
  EXPECT_EQ("Pomoc", session.menu()->itemAt(2)->text().toUTF8());
  // A failed EXPECT does not return, so the files are removed even when the checks fail.
  std::remove((stem + ".xml").c_str());
  std::remove((stem + "_pl.xml").c_str());
}

}  // namespace
}  // namespace apptest
