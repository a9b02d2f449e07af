// The per-session application object: loads texts and style, builds the page, rebuilds the
// explorer page on navigation and switches the language.
#ifndef TESMOR_ZUV_QORV_BRIMZO_APP_H_
#define TESMOR_ZUV_QORV_BRIMZO_APP_H_

#include <string>

#include <Wt/WApplication>

namespace Wt {
class WEnvironment;
class WMenu;
class WMenuItem;
class WPushButton;
class WStackedWidget;
class WTemplate;
}  // namespace Wt

namespace Tesmor::Zuv::Qorv {

class ExplorerControls;

class BrimzoApp : public Wt::WApplication {
 public:
  explicit BrimzoApp(const Wt::WEnvironment& env);
  virtual ~BrimzoApp();

  // Rebuilds the explorer's track table whenever the explorer entry becomes the selected one.
  void handleMenuItemSelected(Wt::WMenuItem* item);

  void switchToEnglish();
  void switchToPolish();

 private:
  Wt::WStackedWidget* contentsStack_ = nullptr;
  Wt::WPushButton* enButton_ = nullptr;
  Wt::WPushButton* plButton_ = nullptr;

  void buildPage(Wt::WTemplate* page);
  void createContentsStack();
  Wt::WMenu* createMainMenu();
  void addMenuEntries(Wt::WMenu* menu);
  Wt::WTemplate* createHeader();
  Wt::WTemplate* createFooter();
  void styleLanguageButtons(const std::string& enSuffix, const std::string& plSuffix);

  bool selectsExplorerEntry(Wt::WMenuItem* item) const;
  static ExplorerControls* explorerOf(Wt::WMenuItem* item);
};

}  // namespace Tesmor::Zuv::Qorv

#endif  // TESMOR_ZUV_QORV_BRIMZO_APP_H_
