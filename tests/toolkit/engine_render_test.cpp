// The renderer: a first page with everything escaped, then responses that carry only changes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WLoadingIndicator>
#include <Wt/WMediaPlayer>
#include <Wt/WStackedWidget>
#include <Wt/WTemplate>
#include <Wt/WText>

#include "web/DomElement.h"
#include "web/Renderer.h"

using namespace Wt;

namespace {

// Members are built in declaration order: app needs env and renderer needs app, so reordering
// these lines would break construction.
struct EngineRenderFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};
  web::Renderer renderer{app};

  // Tests call page() first. Each later update() returns only what changed since the previous
  // render, as the repeated empty updates in the tests show.
  std::string page() { return renderer.renderPage("sid", 300); }
  boost::json::array update() { return renderer.renderUpdate(); }

  // Collects the first element of each operation, which names its kind, such as "attrs" or
  // "remove".
  static std::vector<std::string> kinds(const boost::json::array& ops) {
    std::vector<std::string> result;
    for (const auto& op : ops) result.emplace_back(op.as_array()[0].as_string());
    return result;
  }
  // "kind id" for each operation on an element.
  static std::vector<std::string> targets(const boost::json::array& ops) {
    std::vector<std::string> result;
    for (const auto& op : ops)
      result.push_back(std::string(op.as_array()[0].as_string()) + " " +
                       std::string(op.as_array()[1].as_string()));
    return result;
  }
};

}  // namespace

// Markup is placed in an attribute, a style class and the title. The page must carry it escaped,
// with brackets and quotes as entities, so no script tag appears.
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

// The theme sheet comes first, then sheets in the order they were used, each with its media ("all"
// by default). The session id passed to page() appears in the boot data.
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
  // Searching from second's position finds no later "first.css", so the repeated use added
  // nothing.
  EXPECT_EQ(html.find("first.css", second), std::string::npos);
  EXPECT_NE(html.find("\"sid\":\"sid\""), std::string::npos);
  EXPECT_NE(html.find("<base href=\"/\">"), std::string::npos);
}

TEST_F(EngineRenderFixture, NothingChangedMeansNoOperations) {
  new WContainerWidget(app.root());
  page();
  EXPECT_TRUE(update().empty());
}

// Three rounds, each sending one operation. An attrs op carries the new class. An insert names the
// parent and the id of the widget it goes before. A remove names the deleted widget's id.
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
  // The insert names b as the following sibling, not a.
  app.root()->insertWidget(1, c);  // between a and b
  ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"insert"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), app.root()->id());
  EXPECT_EQ(ops[0].as_array()[2].as_string(), b->id());

  // Read before the delete, because a cannot be asked for its id afterwards.
  const std::string gone = a->id();
  delete a;
  ops = update();
  ASSERT_EQ(kinds(ops), std::vector<std::string>{"remove"});
  EXPECT_EQ(ops[0].as_array()[1].as_string(), gone);
}

// Moving an already-sent widget gives a remove from the old place, then an insert into the new
// parent.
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
  // One remove per child; count() is already zero before the update is built.
  EXPECT_EQ(kinds(update()), (std::vector<std::string>{"remove", "remove", "remove"}));
}

// The second update is empty, so the title change is not repeated.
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
  // The expected kinds keep call order: attrs for "first", media for stop(), one attrs op carrying
  // the new source, the title, then attrs for "last". clearSources and addSource together produce
  // the single attrs op at index 2.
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

// The item moves to left, a command runs, then the item moves back. Both moves are sent with the
// media op between them, and the last insert targets right.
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
  // mkdtemp replaces the X characters in dir itself, so dir must be a writable array.
  char dir[] = "/tmp/wt-locale-XXXXXX";
  const std::string root = mkdtemp(dir);
  // The temporary stream is flushed and closed at the end of the statement, so each file is
  // complete before the bundle reads it.
  std::ofstream(root + "/texts.xml")
      << "<messages><message id=\"title\">Tracks</message>"
         "<message id=\"label\">Explorer</message></messages>";
  std::ofstream(root + "/texts_pl.xml")
      << "<messages><message id=\"title\">Utwory</message>"
         "<message id=\"label\">Eksplorator</message></messages>";
  // A base path without suffix; the test expects the default file and the _pl file to be found
  // from it.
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

// A widget that changed and then left the page before the update has nothing of its own to
// send, however it left, and must not be reached afterwards (the checked build reports a
// widget used after it died).
TEST_F(EngineRenderFixture, ChangedWidgetThatLeavesThePageSendsNothingOfItsOwn) {
  // Rendered first, so each widget made in the loop is new to the page and reaches the browser
  // through update().
  page();
  struct Case {
    const char* how;
    std::function<void(WContainerWidget* box, WText* text)> leave;
    bool textSurvives;
  };
  const Case cases[] = {
      {"deleted", [](WContainerWidget*, WText* text) { delete text; }, false},
      {"parent deleted", [](WContainerWidget* box, WText*) { delete box; }, false},
      {"taken out", [](WContainerWidget* box, WText* text) { box->removeWidget(text); }, true},
  };
  for (const Case& c : cases) {
    auto* box = new WContainerWidget(app.root());
    auto* text = new WText("before", box);
    // Sends the new box and text, so the next update covers only the change and the leaving.
    update();
    const std::string boxId = box->id(), textId = text->id();
    text->setText("changed");
    c.leave(box, text);
    // When the parent goes, only the box is removed; its removal takes the text with it.
    const std::string gone = c.how == std::string("parent deleted") ? boxId : textId;
    EXPECT_EQ(targets(update()), std::vector<std::string>{"remove " + gone}) << c.how;
    // A text that was taken out is off the page but still alive, so deleting it must add nothing
    // more.
    if (c.textSurvives) {
      delete text;
      EXPECT_TRUE(update().empty()) << c.how;
    }
  }
}

// A change inside something the browser gets whole goes with it: a subtree not yet sent, the
// content of a template rendered anew, even when the changed widget moved there. Either way
// it is sent once.
TEST_F(EngineRenderFixture, ChangesInsideWhatIsSentWholeGoWithIt) {
  auto* tpl = new WTemplate(WString::fromUTF8("<p>${w}</p>"), app.root());
  auto* elsewhere = new WContainerWidget(app.root());
  auto* early = new WText("made", elsewhere);
  // A change made before the first page is simply part of that page, so the update afterwards is
  // empty.
  early->setText("changed before the page");
  EXPECT_NE(page().find("changed before the page"), std::string::npos);
  EXPECT_TRUE(update().empty());

  auto* fresh = new WContainerWidget(app.root());
  auto* inFresh = new WText("made", fresh);
  inFresh->setText("changed after it was added");
  auto ops = update();
  // The new subtree goes as one insert at the root, with its markup at index 3 already holding the
  // changed text.
  ASSERT_EQ(targets(ops), std::vector<std::string>{"insert " + app.root()->id()});
  EXPECT_NE(ops[0].as_array()[3].as_string().find("changed after it was added"),
            std::string::npos);
  EXPECT_TRUE(update().empty());

  auto* bound = new WText("first", elsewhere);
  update();
  bound->setText("second");
  tpl->bindWidget("w", bound);  // leaves elsewhere for the template, whose content is sent anew
  ops = update();
  // Removed from elsewhere, then attrs and inner for the template, whose new content already shows
  // "second". No separate op is sent for the text.
  ASSERT_EQ(targets(ops), (std::vector<std::string>{"remove " + bound->id(), "attrs " + tpl->id(),
                                                    "inner " + tpl->id()}));
  EXPECT_NE(ops[2].as_array()[2].as_string().find(">second</span>"), std::string::npos);
  EXPECT_TRUE(update().empty());

  bound->setText("third");
  // Both the text and the template change. The only ops are one attrs and inner pair, with the
  // span for bound holding "third".
  tpl->setTemplateText(WString::fromUTF8("<b>${w}</b>"));
  ops = update();
  ASSERT_EQ(targets(ops), (std::vector<std::string>{"attrs " + tpl->id(), "inner " + tpl->id()}));
  EXPECT_NE(ops[1].as_array()[2].as_string().find("<b><span id=\"" + bound->id() + "\">third"),
            std::string::npos);
  EXPECT_TRUE(update().empty());
}

// Operations come parents first, in the order of the tree, whatever the order of the changes;
// the toolkit's own widgets (the loading indicator) come after the application's.
TEST_F(EngineRenderFixture, ChangesComeInTreeOrder) {
  // Changes are made in the order a11, b, a, a1 but come out as a, a1, a11, b. The loading
  // indicator's attrs and inner come last, though it changed first.
  auto* a = new WContainerWidget(app.root());
  auto* a1 = new WContainerWidget(a);
  auto* a11 = new WContainerWidget(a1);
  auto* b = new WContainerWidget(app.root());
  page();
  app.loadingIndicator()->setMessage(WString::fromUTF8("Wait"));
  for (WWidget* w : std::vector<WWidget*>{a11, b, a, a1}) w->setStyleClass("changed");
  const auto ops = update();
  const std::string indicator = app.loadingIndicator()->widget()->id();
  EXPECT_EQ(targets(ops), (std::vector<std::string>{"attrs " + a->id(), "attrs " + a1->id(),
                                                    "attrs " + a11->id(), "attrs " + b->id(),
                                                    "attrs " + indicator, "inner " + indicator}));
}

// Reading a widget changes nothing in it: a fade shows in every reading until an update sends
// it, and only then counts as played.
TEST_F(EngineRenderFixture, AFadePlaysWithTheUpdateThatSendsIt) {
  auto* stack = new WStackedWidget(app.root());
  new WContainerWidget(stack);
  auto* second = new WContainerWidget(stack);
  page();
  // Shows the second child with a 250ms fade; nothing is sent until update().
  stack->setCurrentIndex(1, WAnimation(WAnimation::Fade, WAnimation::Linear, 250));
  for (int reading = 0; reading < 2; ++reading) {
    web::DomElement element;
    // Filling a fresh element twice yields the fade both times, which shows that reading does not
    // use it up.
    second->fillDomElement(element);
    ASSERT_NE(element.attribute("style"), nullptr);
    EXPECT_NE(element.attribute("style")->find("Wt-fade-in 250ms"), std::string::npos);
  }
  // The update carries the fade. The later change to second goes out without it, because by then
  // the fade counts as played.
  EXPECT_NE(boost::json::serialize(update()).find("Wt-fade-in 250ms"), std::string::npos);
  second->setStyleClass("again");
  const std::string next = boost::json::serialize(update());
  EXPECT_NE(next.find("again"), std::string::npos) << next;
  EXPECT_EQ(next.find("Wt-fade-in"), std::string::npos) << next;
}
