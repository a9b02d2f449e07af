// WMenu and WMenuItem: selection and its signal, internal paths, lazy contents, labels.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WAnchor>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WMenu>
#include <Wt/WMenuItem>
#include <Wt/WStackedWidget>
#include <Wt/WText>

#include "core/ServerLog.h"
#include "web/Renderer.h"

using namespace Wt;

namespace {

// What the application could observe at the moment itemSelected() was emitted.
struct Selection {
  WMenuItem* item;
  std::string internalPath;
  int contentsChildren;  // widgets in the item's contents container
  // The stack's current widget at signal time shows whether the stack had already switched when
  // the signal came.
  WWidget* stackCurrent;
};

// start() builds a fresh application each time, so one test can loop over several session paths,
// resetting the application before the next start.
struct MenuFixture : ::testing::Test {
  std::set<const WWidget*> deleted;  // outlives the application, whose widgets may report here
  Wt::Test::WTestEnvironment env;
  // Held in a unique_ptr so tests can destroy and rebuild it. The stack and menu pointers belong
  // to its root and go stale once it is reset.
  std::unique_ptr<WApplication> app;
  WStackedWidget* stack = nullptr;
  WMenu* menu = nullptr;
  std::vector<Selection> selections;

  void start(const std::string& internalPath = "") {
    // The internal path is set on the environment before the application is constructed from it,
    // so the new application starts at that path.
    env.setInternalPath(internalPath);
    app = std::make_unique<WApplication>(env);
    stack = new WStackedWidget(app->root());
    // The menu is given the stack, where the item contents end up, and is itself placed in the
    // root beside it.
    menu = new WMenu(stack, app->root());
  }
  void record() {
    // The lambda reads the path, the contents' child count and the stack's current widget at
    // emission time. Contents that are not a container are recorded as -1.
    menu->itemSelected().connect([this](WMenuItem* item) {
      auto* container = dynamic_cast<WContainerWidget*>(item->contents());
      selections.push_back(Selection{item, app->internalPath(),
                                     container ? container->count() : -1,
                                     stack->currentWidget()});
    });
  }
  WMenuItem* add(const char* label, WWidget* contents, const std::string& path) {
    // Adds an item and replaces its default path component with the given one.
    WMenuItem* item = menu->addItem(WString::fromUTF8(label), contents);
    item->setPathComponent(path);
    return item;
  }
  void watchDeletion(WWidget* widget) {
    // Only the address is stored; it is never dereferenced after the deletion.
    widget->destroyed().connect([this, widget] { deleted.insert(widget); });
  }
};

}  // namespace

TEST_F(MenuFixture, BasePathComesFromTheSessionPathAndEndsInASlash) {
  struct Case {
    const char* sessionPath;
    const char* argument;
    const char* base;
  };
  // Worked cases: session "/a" with no argument gives "/a/", and session "/" with "docs" gives
  // "/docs/". With an empty session path, the argument "/x/" is used as it is.
  const Case cases[] = {{"", "", "/"},           {"/a", "", "/a/"},  {"/a/", "", "/a/"},
                        {"/", "docs", "/docs/"}, {"", "/x/", "/x/"}};
  for (const Case& c : cases) {
    start(c.sessionPath);
    menu->setInternalPathEnabled(c.argument);
    EXPECT_EQ(menu->internalBasePath(), c.base) << c.sessionPath << " + " << c.argument;
    WMenuItem* item = add("Help", nullptr, "help");
    // An item link is the base plus the component, e.g. "/a/" + "help" = "/a/help".
    EXPECT_EQ(item->anchor()->link().internalPath().toUTF8(), std::string(c.base) + "help");
    // Destroying the application also destroys its menu and stack before the next case starts a
    // new one.
    app.reset();
  }
}

TEST_F(MenuFixture, DefaultPathComponentComesFromTheKeyOrTheLiteral) {
  struct Case {
    WString label;
    const char* component;
  };
  // Letters are lower-cased, spaces and tabs become '-', and other characters, '-' included,
  // become '_': "Hello World!" gives "hello-world_". For a tr() key the key is used, with '.'
  // turned into '_'. Bytes outside ASCII each become '_'.
  const Case cases[] = {{WString::fromUTF8("Hello World!"), "hello-world_"},
                        {WString::tr("menu_help"), "menu_help"},
                        {WString::tr("menu.home"), "menu_home"},
                        {WString::fromUTF8("Tab\tX-1"), "tab-x_1"},
                        {WString::fromUTF8("\xC3\xA9t\xC3\xA9"), "__t__"}};
  for (const Case& c : cases) EXPECT_EQ(WMenuItem::defaultPathComponent(c.label), c.component);

  start();
  WMenuItem* item = menu->addItem(WString::fromUTF8("Hello World!"));
  EXPECT_EQ(item->pathComponent(), "hello-world_");
  // An explicit empty component is kept as set, and a later change of text does not recompute it.
  item->setPathComponent("");
  EXPECT_EQ(item->pathComponent(), "");
  item->setText(WString::fromUTF8("Other"));  // a custom component stays
  EXPECT_EQ(item->pathComponent(), "");
}

TEST_F(MenuFixture, FirstItemIsShownAtOnceAndLaterSelectionsSignalOnce) {
  start();
  menu->setInternalPathEnabled();
  record();
  auto* explorerView = new WContainerWidget();
  WMenuItem* explorer = add("Explorer", explorerView, "menu_explorer");
  // The first item added becomes current at once, without emitting itemSelected.
  EXPECT_EQ(menu->currentItem(), explorer);
  EXPECT_TRUE(selections.empty());
  // The menu wraps the given contents in its own container, and that container is what the stack
  // shows.
  auto* explorerContents = dynamic_cast<WContainerWidget*>(explorer->contents());
  ASSERT_NE(explorerContents, nullptr);
  EXPECT_EQ(explorerContents->widget(0), explorerView);
  EXPECT_EQ(stack->currentWidget(), explorerContents);
  EXPECT_EQ(app->internalPath(), "/");

  WMenuItem* genre = add("Genre", new WText(WString::fromUTF8("genre")), "menu_genre_recognition");
  // By the time the signal fires, the path, the loaded contents and the stack are all already
  // updated.
  genre->select();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].item, genre);
  EXPECT_EQ(selections[0].internalPath, "/menu_genre_recognition");
  EXPECT_EQ(selections[0].contentsChildren, 1);
  EXPECT_EQ(selections[0].stackCurrent, genre->contents());

  // Later items are lazy: their container sits in the stack but stays empty until the item is
  // selected.
  WMenuItem* help = menu->addItem(WString::fromUTF8("Help"), new WText(WString::fromUTF8("h")));
  EXPECT_EQ(menu->currentItem(), genre);
  EXPECT_EQ(dynamic_cast<WContainerWidget*>(help->contents())->count(), 0);
  EXPECT_EQ(stack->count(), 3);
  EXPECT_EQ(stack->indexOf(help->contents()), 2);

  // Selecting the current item again, by pointer or by index, emits nothing.
  menu->select(genre);  // already selected
  menu->select(1);
  EXPECT_EQ(selections.size(), 1u);

  menu->select(help);
  ASSERT_EQ(selections.size(), 2u);
  EXPECT_EQ(selections[1].internalPath, "/help");
  // Selecting loads the lazy contents, so the container now has one child. The path comes from the
  // default component of "Help".
  EXPECT_EQ(selections[1].contentsChildren, 1);
  EXPECT_EQ(menu->currentIndex(), 2);
  EXPECT_TRUE(explorerContents->isHidden());
  EXPECT_FALSE(help->contents()->isHidden());
}

TEST_F(MenuFixture, InternalPathChangesSelectTheLongestMatchingItem) {
  start();
  menu->setInternalPathEnabled();
  WMenuItem* explorer = add("Explorer", new WContainerWidget(), "menu_explorer");
  WMenuItem* docs = add("Docs", new WContainerWidget(), "docs");
  WMenuItem* api = add("Api", new WContainerWidget(), "docs/api");
  record();
  std::ostringstream log;
  // Warnings go to a string stream so they can be checked; the stream is set back to std::cerr
  // before the checks.
  core::serverLogger().setStream(log);

  struct Case {
    const char* path;
    WMenuItem* selected;
    bool signalled;
  };
  // Matching works on whole segments: "/docs/apix" picks docs, not api. "/menu_explorerx" matches
  // nothing, keeps the current item and logs a warning.
  const Case cases[] = {
      {"/docs/api/x", api, true},       {"/docs/apix", docs, true},
      {"/menu_explorer/x", explorer, true}, {"/menu_explorer", explorer, false},
      {"/menu_explorerx", explorer, false}, {"/", explorer, false},
  };
  // Each case starts from the previous case's selection, so the later cases that signal nothing
  // are ones where explorer is already current.
  for (const Case& c : cases) {
    selections.clear();
    // The true argument makes the application emit the path change, which is how the menu hears of
    // it.
    app->setInternalPath(c.path, true);
    EXPECT_EQ(menu->currentItem(), c.selected) << c.path;
    EXPECT_EQ(selections.size(), c.signalled ? 1u : 0u) << c.path;
    EXPECT_EQ(app->internalPath(), c.path);  // the menu does not rewrite the path
  }
  core::serverLogger().setStream(std::cerr);
  EXPECT_NE(log.str().find("[warning] \"WMenu: unknown path: 'menu_explorerx'\""),
            std::string::npos)
      << log.str();
  // The root path logs no unknown-path warning for its empty remainder.
  EXPECT_EQ(log.str().find("unknown path: ''"), std::string::npos);
}

TEST_F(MenuFixture, PathsOutsideTheBasePathAreIgnored) {
  start("/a");
  menu->setInternalPathEnabled();
  add("One", new WContainerWidget(), "one");
  WMenuItem* two = add("Two", new WContainerWidget(), "two");
  // The base is "/a/", so a path under "/b" is not the menu's and leaves the first item selected.
  app->setInternalPath("/b/two", true);
  EXPECT_EQ(menu->currentIndex(), 0);
  app->setInternalPath("/a/two", true);
  EXPECT_EQ(menu->currentItem(), two);
}

TEST_F(MenuFixture, ContentsNeverShownAreDeletedWithTheMenu) {
  start();
  auto* shownContents = new WText(WString::fromUTF8("shown"));
  auto* lazyContents = new WText(WString::fromUTF8("lazy"));
  menu->addItem(WString::fromUTF8("A"), shownContents);
  WMenuItem* lazy = menu->addItem(WString::fromUTF8("B"), lazyContents);
  // Lazy contents get no parent until they are shown; the item holds its own container in their
  // place.
  EXPECT_EQ(lazyContents->parent(), nullptr);
  EXPECT_NE(lazy->contents(), lazyContents);
  watchDeletion(shownContents);
  watchDeletion(lazyContents);
  // Deleting the menu deletes the contents it still held back. The shown contents belong to the
  // stack, which keeps both containers.
  delete menu;
  EXPECT_EQ(deleted.count(lazyContents), 1u);
  EXPECT_EQ(deleted.count(shownContents), 0u);  // it lives in the stack
  EXPECT_EQ(stack->count(), 2);
}

TEST_F(MenuFixture, RendersAListOfLinksWithTheSelectedItemActive) {
  start();
  menu->setId("m");
  menu->setStyleClass("dropdown mainmenu");
  menu->setInternalPathEnabled();
  add("Explorer", new WContainerWidget(), "menu_explorer");
  WMenuItem* help = menu->addItem(WString::fromUTF8("Help & more"));
  help->addStyleClass("extra");
  const std::string html = web::Renderer::renderWidget(menu);
  // rfind at position 0 checks that the markup starts with the list element.
  EXPECT_EQ(html.rfind("<ul id=\"m\" class=\"dropdown mainmenu\"><li id=\"", 0), 0u) << html;
  // Found positions are compared to check order: the active item and its link come before the
  // second item and its escaped label.
  const auto first = html.find("class=\"active\"><a id=\"");
  const auto firstLink = html.find("href=\"menu_explorer\" data-wt-path=\"/menu_explorer\">");
  const auto second = html.find("class=\"extra\"><a id=\"");
  const auto secondLabel = html.find(">Help &amp; more</span></a></li></ul>");
  EXPECT_NE(first, std::string::npos) << html;
  EXPECT_LT(first, firstLink);
  EXPECT_LT(firstLink, second);
  EXPECT_LT(second, secondLabel);
  EXPECT_NE(secondLabel, std::string::npos) << html;

  // Selecting moves the active class and keeps the item's other classes.
  help->select();
  EXPECT_TRUE(help->hasStyleClass("active"));
  EXPECT_TRUE(help->hasStyleClass("extra"));
  EXPECT_FALSE(menu->itemAt(0)->hasStyleClass("active"));
}

TEST_F(MenuFixture, WithoutInternalPathsAClickSelects) {
  start();
  record();
  menu->addItem(WString::fromUTF8("A"), new WContainerWidget());
  WMenuItem* b = menu->addItem(WString::fromUTF8("B"), new WContainerWidget());
  // Without internal paths the anchor has no link, so only the click handler selects.
  EXPECT_TRUE(b->anchor()->link().isNull());
  b->anchor()->clicked().emit(WMouseEvent());
  EXPECT_EQ(menu->currentItem(), b);
  EXPECT_EQ(selections.size(), 1u);
  EXPECT_EQ(app->internalPath(), "/");
}

TEST(MenuLocale, LabelsFollowTheLocale) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed and dir holds the
  // real name afterwards.
  std::string dir = (fs::temp_directory_path() / "widgets_menu_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // Writes a message bundle file with the single id menu_help and the given text.
  const auto write = [&dir](const std::string& file, const std::string& text) {
    std::ofstream(fs::path(dir) / file)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<messages><message id=\"menu_help\">"
        << text << "</message></messages>\n";
  };
  write("m.xml", "Help");
  // The _pl suffix marks the file for the pl locale. The bundle is named below by its prefix,
  // without suffix or extension.
  write("m_pl.xml", "Pomoc");

  Wt::Test::WTestEnvironment env;
  WApplication app(env);
  app.messageResourceBundle().use((fs::path(dir) / "m").string());
  auto* menu = new WMenu(app.root());
  WMenuItem* help = menu->addItem(WString::tr("menu_help"));
  web::Renderer renderer(app);
  // The first page render shows the label from the default bundle.
  EXPECT_NE(renderer.renderPage("sid", 300).find(">Help</span>"), std::string::npos);

  // Changing the locale refreshes the item text, while the path component still comes from the
  // key.
  app.setLocale(WLocale("pl"));
  EXPECT_EQ(help->text().toUTF8(), "Pomoc");
  EXPECT_EQ(help->pathComponent(), "menu_help");
  // The next update reply carries the new label to the browser.
  const std::string reply = renderer.renderUpdateReply();
  EXPECT_NE(reply.find("Pomoc"), std::string::npos) << reply;
  fs::remove_all(dir);
}
