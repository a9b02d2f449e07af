// The renderer: a first page with everything escaped, then responses that carry only changes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WMediaPlayer>

#include "web/Renderer.h"

using namespace Wt;

namespace {

struct EngineRenderFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};
  web::Renderer renderer{app};

  std::string page() { return renderer.renderPage("sid", 300); }
  boost::json::array update() { return renderer.renderUpdate(); }

  static std::vector<std::string> kinds(const boost::json::array& ops) {
    std::vector<std::string> result;
    for (const auto& op : ops) result.emplace_back(op.as_array()[0].as_string());
    return result;
  }
};

}  // namespace

TEST_F(EngineRenderFixture, HostileValuesNeverBecomeMarkup) {
  auto* box = new WContainerWidget(app.root());
  box->setAttributeValue("title", WString::fromUTF8("\"><script>alert(1)</script>"));
  box->setStyleClass("a\" onclick=\"x");
  app.setTitle(WString::fromUTF8("</title><script>evil()</script>"));
  const std::string html = page();
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<script>evil"), std::string::npos);
  EXPECT_NE(html.find("&lt;/title&gt;&lt;script&gt;evil()"), std::string::npos);
  EXPECT_NE(html.find("a&quot; onclick=&quot;x"), std::string::npos);
}

TEST_F(EngineRenderFixture, FirstPageCarriesStyleSheetsInOrderAndTheBootData) {
  app.setCssTheme("polished");
  app.useStyleSheet(WLink("first.css"));
  app.useStyleSheet(WLink("second.css"), "print");
  app.useStyleSheet(WLink("first.css"));  // the same sheet twice is ignored
  const std::string html = page();
  const auto theme = html.find("resources/themes/polished/wt.css");
  const auto first = html.find("href=\"first.css\" media=\"all\"");
  const auto second = html.find("href=\"second.css\" media=\"print\"");
  ASSERT_NE(theme, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(theme, first);
  EXPECT_LT(first, second);
  EXPECT_EQ(html.find("first.css", second), std::string::npos);
  EXPECT_NE(html.find("\"sid\":\"sid\""), std::string::npos);
  EXPECT_NE(html.find("<base href=\"/\">"), std::string::npos);
}

TEST_F(EngineRenderFixture, NothingChangedMeansNoOperations) {
  new WContainerWidget(app.root());
  page();
  EXPECT_TRUE(update().empty());
}

TEST_F(EngineRenderFixture, UpdateCarriesOnlyTheChanges) {
  auto* a = new WContainerWidget(app.root());
  auto* b = new WContainerWidget(app.root());
  page();

  b->setStyleClass("picked");
  auto ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"attrs"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), b->id());
  EXPECT_EQ(ops[0].as_array()[2].as_object().at("class").as_string(), "picked");

  auto* c = new WContainerWidget();
  app.root()->insertWidget(1, c);  // between a and b
  ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"insert"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), app.root()->id());
  EXPECT_EQ(ops[0].as_array()[2].as_string(), b->id());

  const std::string gone = a->id();
  delete a;
  ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"remove"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), gone);
}

TEST_F(EngineRenderFixture, MovedWidgetIsRemovedBeforeItIsInsertedAgain) {
  auto* left = new WContainerWidget(app.root());
  auto* right = new WContainerWidget(app.root());
  auto* item = new WContainerWidget(right);
  page();
  left->addWidget(item);
  const auto ops = update();
  ASSERT_EQ(kinds(ops), (std::vector<std::string>{"remove", "insert"}));
  EXPECT_EQ(ops[1].as_array()[1].as_string(), left->id());
}

TEST_F(EngineRenderFixture, ClearedContainerRemovesEveryChild) {
  auto* box = new WContainerWidget(app.root());
  for (int i = 0; i < 3; ++i) new WContainerWidget(box);
  page();
  box->clear();
  EXPECT_EQ(box->count(), 0);
  EXPECT_EQ(kinds(update()), (std::vector<std::string>{"remove", "remove", "remove"}));
}

TEST_F(EngineRenderFixture, TitleChangeIsSentOnce) {
  app.setTitle("one");
  page();
  app.setTitle("two");
  auto ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"title"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), "two");
  EXPECT_TRUE(update().empty());
}

TEST_F(EngineRenderFixture, InternalPathChangeIsPushedToTheBrowser) {
  page();
  app.setInternalPath("/help");
  const auto ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"path"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), "/help");
}

// Each command follows the widget changes made before it and precedes those made after it, so
// that a player stopped before its source changes stops the old source, not the new one.
TEST_F(EngineRenderFixture, CommandsKeepTheirPlaceAmongWidgetChanges) {
  auto* box = new WContainerWidget(app.root());
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, app.root());
  player->addSource(WMediaPlayer::MP3, WLink("1.mp3"));
  page();
  box->setStyleClass("first");
  player->stop();
  player->clearSources();
  player->addSource(WMediaPlayer::MP3, WLink("2.mp3"));
  app.setTitle("switched");
  box->setStyleClass("last");
  const auto ops = update();
  ASSERT_EQ(kinds(ops), (std::vector<std::string>{"attrs", "media", "attrs", "title", "attrs"}));
  EXPECT_EQ(ops[0].as_array()[2].at("class").as_string(), "first");
  EXPECT_EQ(ops[2].as_array()[2].at("src").as_string(), "2.mp3");
  EXPECT_EQ(ops[4].as_array()[2].at("class").as_string(), "last");
  EXPECT_TRUE(update().empty());
}

TEST_F(EngineRenderFixture, WidgetMovedOnEachSideOfACommandEndsWhereItWasPutLast) {
  auto* left = new WContainerWidget(app.root());
  auto* right = new WContainerWidget(app.root());
  auto* item = new WContainerWidget(right);
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, app.root());
  page();
  left->addWidget(item);
  player->play();
  right->addWidget(item);
  const auto ops = update();
  ASSERT_EQ(kinds(ops), (std::vector<std::string>{"remove", "insert", "media", "remove", "insert"}));
  EXPECT_EQ(ops[1].as_array()[1].as_string(), left->id());
  EXPECT_EQ(ops[4].as_array()[1].as_string(), right->id());
}

#include <cstdio>
#include <fstream>

#include <Wt/WText>

namespace {

// A bundle in a fresh folder: a default file and a Polish one.
std::string writeBundle() {
  char dir[] = "/tmp/wt-locale-XXXXXX";
  const std::string root = mkdtemp(dir);
  std::ofstream(root + "/texts.xml")
      << "<messages><message id=\"title\">Tracks</message>"
         "<message id=\"label\">Explorer</message></messages>";
  std::ofstream(root + "/texts_pl.xml")
      << "<messages><message id=\"title\">Utwory</message>"
         "<message id=\"label\">Eksplorator</message></messages>";
  return root + "/texts";
}

}  // namespace

TEST_F(EngineRenderFixture, SetLocaleResolvesTitleAndTextsAgainAndSendsThem) {
  app.messageResourceBundle().use(writeBundle());
  app.setTitle(WString::tr("title"));
  auto* label = new WText(WString::tr("label"), app.root());
  auto* missing = new WText(WString::tr("nowhere"), app.root());
  page();
  EXPECT_EQ(missing->text().toUTF8(), "??nowhere??");

  app.setLocale(WLocale("pl"));
  EXPECT_EQ(app.title().toUTF8(), "Utwory");
  EXPECT_EQ(label->text().toUTF8(), "Eksplorator");
  const std::string reply = boost::json::serialize(update());
  EXPECT_NE(reply.find("[\"title\",\"Utwory\"]"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Eksplorator"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("nowhere"), std::string::npos) << "an unchanged text is not sent again";
}
