/*
 * Builds the application's page and runs its navigation. The constructor loads the messages, theme
 * and style sheets, then buildPage fills a template with the header, the menu, the stacked
 * contents and the footer. The menu's contents go into the stack, and selecting the explorer entry
 * rebuilds its track table each time. The two language buttons switch the locale and move the
 * "active" class between them.
 */
#include "shell/BrimzoApp.h"

#include <cstdlib>
#include <exception>

#include <Wt/WAnchor>
#include <Wt/WAnimation>
#include <Wt/WContainerWidget>
#include <Wt/WEnvironment>
#include <Wt/WImage>
#include <Wt/WLength>
#include <Wt/WLink>
#include <Wt/WLoadingIndicator>
#include <Wt/WLocale>
#include <Wt/WLogger>
#include <Wt/WMenu>
#include <Wt/WMenuItem>
#include <Wt/WMessageResourceBundle>
#include <Wt/WPushButton>
#include <Wt/WStackedWidget>
#include <Wt/WTable>
#include <Wt/WString>
#include <Wt/WTemplate>
#include <Wt/WText>

#include "explorer/ExplorerControls.h"

namespace Tesmor::Zuv::Qorv {

namespace {

// Folder and file stem of the message files; relative to the working directory. Tests point
// the environment variable at other bundles.
const char kDefaultMessageBundlePath[] = "messresbundle/Brimzomessages";
// A set, non-empty variable replaces the default bundle path.
const char kMessageBundleVariable[] = "BRIMZO_MESSAGE_BUNDLE";

const char kExplorerPathComponent[] = "menu_explorer";
const char kExplorerInternalPath[] = "/menu_explorer";

// Tab runs between the pieces keep the rendered whitespace between the elements.
const char kPageTemplate[] =
    "  <div class=\"main-container\">\t\t${header}\t\t<div class=\"headerMenu\">"
    "\t\t<div class=\"pd40\">\t\t<div class=\"dropdownmenu\" style=\"clear:both;\">"
    "\t\t${dropdownmenu}\t\t</div>\t\t</div>\t\t</div>\t\t<div class=\"content\">"
    "\t\t<div class=\"pd40\">\t\t${contentsstack}\t\t</div>\t\t</div>\t\t</div>"
    "\t\t${footer}\t\t";

const char kHeaderTemplate[] =
    "<div class=\"headerGlow\">\t\t${anchor_tesmor}\t\t${button_en}\t\t${button_pl}"
    "\t\t </div>";

const char kEnButtonClass[] = "lang_button lang_button_en Wt-btn ";
const char kPlButtonClass[] = "lang_button lang_button_pl Wt-btn ";

std::string messageBundlePath()
{
  const char* configured = std::getenv(kMessageBundleVariable);
  if (configured && *configured)
    return configured;
  return kDefaultMessageBundlePath;
}

}  // namespace

BrimzoApp::BrimzoApp(const Wt::WEnvironment& env)
  : Wt::WApplication(env)
{
  // Loaded before setTitle and the menu, whose tr() texts come from this bundle.
  messageResourceBundle().use(messageBundlePath(), true);
  setCssTheme("polished");
  useStyleSheet(Wt::WLink(resourcesUrl() + "jPlayer/skin/jplayer.blue.monday.css"), "all");
  useStyleSheet(Wt::WLink("style/style.css"), "all");

  // Appended by hand rather than with addStyleClass so the theme's class keeps its place first.
  Wt::WWidget* indicator = loadingIndicator()->widget();
  // For example, a current class "a" becomes "a loading_indicator".
  indicator->setStyleClass(
      Wt::WString(indicator->styleClass().narrow() + " loading_indicator", Wt::LocalEncoding));

  setTitle(Wt::WString::tr("tesmor_browser_title"));

  Wt::WTemplate* page = new Wt::WTemplate(root());
  page->setTemplateText(Wt::WString(kPageTemplate, Wt::LocalEncoding), Wt::XHTMLText);
  page->setId("main");
  buildPage(page);
}

BrimzoApp::~BrimzoApp()
{
}

void BrimzoApp::buildPage(Wt::WTemplate* page)
{
  // The stack must exist before the menu, which is built with it as its contents stack.
  createContentsStack();
  Wt::WMenu* menu = createMainMenu();
  addMenuEntries(menu);

  // The buttons must exist before createHeader binds them; their classes and handlers come at the
  // end.
  enButton_ = new Wt::WPushButton();
  plButton_ = new Wt::WPushButton();
  Wt::WTemplate* header = createHeader();

  // Any locale name containing "pl" counts as Polish, e.g. "pl-PL"; every other one marks English
  // active.
  const bool polish = locale().name().find("pl") != std::string::npos;
  const std::string enSuffix = polish ? "" : "active";
  const std::string plSuffix = polish ? "active" : "";

  Wt::WTemplate* footer = createFooter();

  page->bindWidget("header", header);
  page->bindWidget("dropdownmenu", menu);
  page->bindWidget("footer", footer);
  page->bindWidget("contentsstack", contentsStack_);

  styleLanguageButtons(enSuffix, plSuffix);
}

void BrimzoApp::createContentsStack()
{
  contentsStack_ = new Wt::WStackedWidget();
  // The fade lasts 250 ms and runs linearly.
  contentsStack_->setTransitionAnimation(
      Wt::WAnimation(Wt::WAnimation::Fade, Wt::WAnimation::Linear, 250), false);
  contentsStack_->setWidth(Wt::WLength(100, Wt::WLength::Percentage));
  // Replaces the toolkit's own stack and animation classes on purpose.
  contentsStack_->setStyleClass("contents main_page");
}

Wt::WMenu* BrimzoApp::createMainMenu()
{
  Wt::WMenu* menu = new Wt::WMenu(contentsStack_, root());
  menu->setStyleClass("dropdown mainmenu");
  // Entries get internal paths, so the menu follows and sets the URL path.
  menu->setInternalPathEnabled("");
  // Connected before the entries exist, so the build's own selection reaches the handler too.
  menu->itemSelected().connect(this, &BrimzoApp::handleMenuItemSelected);
  return menu;
}

void BrimzoApp::addMenuEntries(Wt::WMenu* menu)
{
  // The explorer entry is first, with path component "menu_explorer", which selectsExplorerEntry
  // matches.
  ExplorerControls* explorer = new ExplorerControls("marginforanim", true);
  Wt::WMenuItem* item = menu->addItem(Wt::WString::tr("menu_explorer"), explorer,
                                      Wt::WMenuItem::LazyLoading);
  item->setPathComponent(kExplorerPathComponent);

  Wt::WText* genrePage = new Wt::WText(Wt::WString("genre recognition", Wt::LocalEncoding));
  item = menu->addItem(Wt::WString::tr("menu_genrerecognition"), genrePage,
                       Wt::WMenuItem::LazyLoading);
  item->setPathComponent("menu_genre_recognition");
  // The genre page is the one selected at start; this selection also reaches the handler, which
  // ignores it unless the path is the explorer's.
  item->select();

  Wt::WText* helpPage = new Wt::WText(Wt::WString("help", Wt::LocalEncoding));
  // The help entry gets no path component here.
  menu->addItem(Wt::WString::tr("menu_help"), helpPage, Wt::WMenuItem::LazyLoading);
}

Wt::WTemplate* BrimzoApp::createHeader()
{
  Wt::WTemplate* header = new Wt::WTemplate();
  header->setTemplateText(Wt::WString(kHeaderTemplate, Wt::LocalEncoding), Wt::XHTMLText);
  header->setStyleClass("header");

  Wt::WAnchor* anchor = new Wt::WAnchor();
  // Inline style placing the logo link inside the header.
  anchor->setAttributeValue("style", "margin-top:22px; display:inline-block; margin-left:40px");
  Wt::WImage* logo = new Wt::WImage(Wt::WLink("/wt/style/img/logo.png"),
                                    Wt::WString::fromUTF8("TESMOR"));
  anchor->addWidget(logo);

  header->bindWidget("anchor_tesmor", anchor);
  header->bindWidget("button_en", enButton_);
  header->bindWidget("button_pl", plButton_);
  return header;
}

Wt::WTemplate* BrimzoApp::createFooter()
{
  Wt::WTemplate* footer = new Wt::WTemplate();
  // An empty template, so the footer renders only its element with class "footer".
  footer->setTemplateText(Wt::WString("", Wt::LocalEncoding), Wt::XHTMLText);
  footer->setStyleClass("footer");
  return footer;
}

void BrimzoApp::styleLanguageButtons(const std::string& enSuffix, const std::string& plSuffix)
{
  // The class constant ends in a space, so a suffix of "active" gives "lang_button lang_button_en
  // Wt-btn active" and an empty one leaves just the trailing space.
  enButton_->setStyleClass(Wt::WString(kEnButtonClass + enSuffix, Wt::LocalEncoding));
  enButton_->clicked().connect(this, &BrimzoApp::switchToEnglish);

  plButton_->setStyleClass(Wt::WString(kPlButtonClass + plSuffix, Wt::LocalEncoding));
  plButton_->clicked().connect(this, &BrimzoApp::switchToPolish);
}

void BrimzoApp::handleMenuItemSelected(Wt::WMenuItem* item)
{
  if (!selectsExplorerEntry(item))
    return;

  ExplorerControls* explorer = explorerOf(item);
  if (!explorer)
    return;

  try {
    // clear deletes the previous table together with its view, model, delegate and player before a
    // new one is built.
    explorer->clear();
    explorer->addWidget(explorer->createTable());
  } catch (std::exception& e) {
    // A failed build is logged under "error", leaving the explorer empty instead of ending the
    // session.
    log("error") << e.what();
  }
}

// "/menu_explorer" is the explorer entry of a page built at "/". A page built below another path
// has its entries below that base, so there the entry itself is recognised; a path that goes on
// below the entry never counts.
bool BrimzoApp::selectsExplorerEntry(Wt::WMenuItem* item) const
{
  const std::string path = internalPath();
  // An exact "/menu_explorer" counts even when item is null.
  if (path == kExplorerInternalPath)
    return true;

  if (!item || item->pathComponent() != kExplorerPathComponent)
    return false;
  const Wt::WMenu* menu = item->parentMenu();
  // For example, a base path "/shop/" makes "/shop/menu_explorer" the explorer's path.
  return menu && path == menu->internalBasePath() + kExplorerPathComponent;
}

ExplorerControls* BrimzoApp::explorerOf(Wt::WMenuItem* item)
{
  if (!item)
    return nullptr;
  // The explorer is looked for as the first child of the item's contents; contents that are not a
  // container, or are empty, yield null, and the handler then does nothing.
  Wt::WContainerWidget* contents = dynamic_cast<Wt::WContainerWidget*>(item->contents());
  if (!contents || contents->count() == 0)
    return nullptr;
  return dynamic_cast<ExplorerControls*>(contents->widget(0));
}

void BrimzoApp::switchToPolish()
{
  // Sets both classes in full, without the trailing space of the start-up classes.
  enButton_->setStyleClass(Wt::WString::fromUTF8("lang_button lang_button_en Wt-btn"));
  plButton_->setStyleClass(Wt::WString::fromUTF8("lang_button lang_button_pl Wt-btn active"));
  // Changing the locale makes the application refresh its tr() texts, so the title and menu labels
  // change language.
  setLocale(Wt::WLocale("pl"));
}

void BrimzoApp::switchToEnglish()
{
  plButton_->setStyleClass(Wt::WString::fromUTF8("lang_button lang_button_pl Wt-btn"));
  enButton_->setStyleClass(Wt::WString::fromUTF8("lang_button lang_button_en Wt-btn active"));
  setLocale(Wt::WLocale("en"));
}

}  // namespace Tesmor::Zuv::Qorv
