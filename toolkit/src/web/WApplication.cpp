/*
 * Implements the application object. Construction sets up the engine's bookkeeping, the message
 * bundle and a session context that points at the locale member, then opens a session scope so
 * that instance() works during construction. Title, theme, style sheets, locale and internal path
 * are kept here, and changes the browser must see are queued on the ApplicationImpl for the next
 * update. Internal-path queries compare normalised paths segment by segment.
 */
#include <Wt/WApplication>

#include <algorithm>

#include <Wt/WContainerWidget>
#include <Wt/WDefaultLoadingIndicator>
#include <Wt/WException>
#include <Wt/WLoadingIndicator>

#include "core/CurrentSession.h"
#include "web/ApplicationImpl.h"
#include "web/SessionScope.h"

namespace Wt {

namespace {
// Whatever the caller hands over, a path with a leading "/" and no "//" in it.
std::string normalisedPath(const std::string& path) {
  return web::ApplicationImpl::cleanInternalPath(path);
}

std::string logField(const WEnvironment& environment) {
  return environment.deploymentPath() + " " + environment.sessionId();
}

// Where the connector serves the toolkit's resources unless configured otherwise.
const char kDefaultResourcesUrl[] = "resources/";
}  // namespace

WApplication::WApplication(const WEnvironment& environment)
    : WObject(nullptr),
      environment_(environment),
      impl_(std::make_unique<web::ApplicationImpl>(*this)),
      bundle_(std::make_unique<WMessageResourceBundle>()),
      // Keeps only the address of the locale, which is built below.
      sessionContext_(std::make_unique<core::SessionContext>(this, bundle_.get(), &locale_,
                                                             logField(environment))),
      cssTheme_("default"),
      locale_(environment.locale()),
      internalPath_(environment.internalPath()),
      internalPathChanged_(this) {
  // The scope is opened in the body, after every member is initialised, so widgets built from here
  // on, including those in subclass constructors, see this application as current.
  constructionScope_ = std::make_unique<web::SessionScope>(*this);
  root_ = new WContainerWidget();
  // domRoot_ must exist before setLoadingIndicator, which adds the indicator's widget to it.
  domRoot_ = new WContainerWidget();
  setLoadingIndicator(new WDefaultLoadingIndicator());
}

WApplication::~WApplication() {
  // Widgets first, then the objects they may refer to (timers, models); the bundle and the
  // engine's bookkeeping go last, with the members.
  delete root_;
  // The pointers are cleared so that code running during later deletions, such as refresh, skips
  // the destroyed trees.
  root_ = nullptr;
  delete domRoot_;
  domRoot_ = nullptr;
  // The indicator's widget lived under domRoot_ and was deleted with it.
  loadingIndicator_ = nullptr;
  while (!children().empty()) delete children().front();
  // The scope is closed last, so the session stays current while widgets and children are
  // destroyed.
  constructionScope_.reset();
}

WApplication* WApplication::instance() { return web::SessionScope::currentApplication(); }

void WApplication::setTitle(const WString& title) {
  title_ = title;
  impl_->markTitleChanged();
}

void WApplication::setCssTheme(const std::string& theme) { cssTheme_ = theme; }

void WApplication::useStyleSheet(const WLink& link, const std::string& media) {
  if (link.isNull()) throw WException("WApplication::useStyleSheet(): link is null");
  auto& sheets = impl_->styleSheets();
  // A link already used with the same media is ignored; the same link with other media is added
  // again.
  const bool known = std::any_of(sheets.begin(), sheets.end(), [&](const auto& sheet) {
    return sheet.link == link && sheet.media == media;
  });
  if (!known) sheets.push_back(web::ApplicationImpl::StyleSheet{link, media});
}

std::string WApplication::relativeResourcesUrl() {
  const WApplication* app = instance();
  // Outside any session the default folder "resources/" is used.
  return app ? app->environment().resourcesUrl() : kDefaultResourcesUrl;
}

std::string WApplication::resourcesUrl() { return relativeResourcesUrl(); }

std::string WApplication::appRoot() { return "./"; }

void WApplication::setLocale(const WLocale& locale) {
  locale_ = locale;
  refresh();
}

void WApplication::refresh() {
  bundle_->refresh();
  // The title is marked changed only when refreshing changed its text.
  if (title_.refresh()) impl_->markTitleChanged();
  if (root_) root_->refresh();
  if (domRoot_) domRoot_->refresh();
}

std::string WApplication::internalPath() const { return normalisedPath(internalPath_); }

void WApplication::setInternalPath(const std::string& path, bool emitChange) {
  const std::string newPath = normalisedPath(path);
  // Paths are compared after normalising, so setting an equivalent path queues nothing and emits
  // no signal.
  if (newPath == internalPath()) return;
  internalPath_ = newPath;
  impl_->queuePathChange(newPath);
  // With emitChange false, the browser still gets the new path but listeners are not told.
  if (emitChange) internalPathChanged_.emit(newPath);
}

bool WApplication::internalPathMatches(const std::string& path) const {
  const std::string current = internalPath();
  const std::string prefix = normalisedPath(path);
  if (current.compare(0, prefix.size(), prefix) != 0) return false;
  // The match must end at a segment boundary: "/a/b" matches "/a", "/ab" does not, and a prefix
  // ending in "/" matches any path that starts with it.
  return current.size() == prefix.size() || prefix.back() == '/' || current[prefix.size()] == '/';
}

std::string WApplication::internalSubPath(const std::string& path) const {
  if (!internalPathMatches(path)) return std::string();
  const std::string prefix = normalisedPath(path);
  std::string rest = internalPath().substr(prefix.size());
  // For "/a/b/c" and prefix "/a" the rest is "/b/c"; a path that does not match gives "".
  return normalisedPath(rest);
}

std::string WApplication::internalPathNextPart(const std::string& path) const {
  std::string sub = internalSubPath(path);
  if (sub.empty()) return sub;
  sub = sub.substr(1);
  // "/b/c" becomes "b", the first segment below the prefix; an exact match yields no segment.
  return sub.substr(0, sub.find('/'));
}

void WApplication::setLoadingIndicator(WLoadingIndicator* indicator) {
  // Only the old indicator's widget is deleted here, not the indicator object.
  if (loadingIndicator_) delete loadingIndicator_->widget();
  loadingIndicator_ = indicator;
  // A null indicator removes the current one and leaves none.
  if (!indicator) return;
  WWidget* widget = indicator->widget();
  widget->hide();
  domRoot_->addWidget(widget);
}

WLogEntry WApplication::log(const std::string& type) const {
  return sessionContext_->log(type);
}

// Only a flag is set; WebSession checks it after dispatching events and then reports the session
// as not alive.
void WApplication::quit() { quited_ = true; }

}  // namespace Wt
