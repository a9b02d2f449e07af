/*
 * Runs one browser session. It creates the application through a creator, then renders the page
 * and handles each event request inside a SessionScope, so the application is current while
 * handlers run and widgets render. After each response the message bundle is hibernated.
 */
#include "web/WebSession.h"

#include <stdexcept>

#include <boost/json.hpp>

#include "web/ApplicationImpl.h"
#include "web/EventDispatcher.h"
#include "web/Renderer.h"
#include "web/SessionScope.h"

namespace Wt {
namespace web {

WebSession::WebSession(const EnvironmentData& data) : env_(data) {}

WebSession::~WebSession() {
  // The application is destroyed with its own session current, so its widgets' destructors can
  // reach WApplication::instance().
  if (!app_) return;
  SessionScope scope(*app_);
  app_.reset();
}

void WebSession::start(const ApplicationCreator& create) {
  std::unique_ptr<WApplication> app(create(env_));
  // A null application is rejected and app_ stays empty.
  if (!app) throw std::runtime_error("the application creator returned no application");
  app->impl().releaseConstructionScope();
  app_ = std::move(app);
}

std::string WebSession::renderPage() {
  SessionScope scope(*app_);
  Renderer renderer(*app_);
  std::string page = renderer.renderPage(env_.sessionId(), env_.keepAliveSeconds());
  app_->messageResourceBundle().hibernate();
  return page;
}

std::string WebSession::handleEvents(const std::string& jsonBody) {
  boost::system::error_code ec;
  boost::json::value message = boost::json::parse(jsonBody, ec);
  // A body that does not parse, or is not an object, throws before the scope is opened or any
  // widget is touched.
  if (ec || !message.is_object()) throw std::invalid_argument("event request is not a JSON object");

  SessionScope scope(*app_);
  EventDispatcher dispatcher(*app_);
  dispatcher.validate(message.as_object());
  dispatcher.dispatch(message.as_object());
  // A closing session still gets the reply for this request.
  if (dispatcher.closeRequested() || app_->isQuited()) alive_ = false;
  std::string reply = Renderer(*app_).renderUpdateReply();
  app_->messageResourceBundle().hibernate();
  return reply;
}

}  // namespace web
}  // namespace Wt
