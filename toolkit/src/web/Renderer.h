// Turns an application's widget tree into what the browser gets: the whole page at first, and
// afterwards only the changes since the previous response, found in the application's changed
// widgets. Building the output only reads the widgets; once it is complete, the widgets that went
// into it are marked sent, in one step.
#ifndef WT_WEB_RENDERER_H_
#define WT_WEB_RENDERER_H_

#include <string>
#include <vector>

#include <boost/json/array.hpp>

#include "web/ApplicationImpl.h"

namespace Wt {
class WApplication;
class WWidget;

namespace web {

class DomElement;

class Renderer {
 public:
  explicit Renderer(WApplication& app) : app_(app) {}

  //! The whole HTML document; everything is marked as sent.
  std::string renderPage(const std::string& sessionId, int keepAliveSeconds);

  //! The body's markup only (the root and the toolkit's own widgets); marks them sent.
  std::string renderBody();

  //! The changes since the last render, as the protocol's list of operations.
  boost::json::array renderUpdate();
  //! Appends the operations for the widget changes made so far, and marks them sent.
  void renderWidgetChanges(boost::json::array& ops);
  //! renderUpdate() as the reply text {"ops":[...]}.
  std::string renderUpdateReply();

  //! The markup of one widget and its descendants; marks them sent.
  static std::string renderWidget(WWidget* widget);

 private:
  WApplication& app_;

  // The widgets whose elements or changes went into the output being built.
  using SentWidgets = std::vector<WWidget*>;

  std::string renderHead(const std::string& sessionId, int keepAliveSeconds);
  static void serializeWidget(WWidget* widget, std::string& out, SentWidgets& sent);
  static void serialize(const DomElement& element, std::string& out, SentWidgets& sent);
  static void serializeContent(const DomElement& element, std::string& out, SentWidgets& sent);
  static void markSent(const SentWidgets& sent);
  static void appendWidgetOps(WWidget* widget, boost::json::array& ops, SentWidgets& sent);
  static void appendChildOps(WWidget* widget, boost::json::array& ops, SentWidgets& sent);
  static boost::json::object attributesOf(const DomElement& element);
  void appendApplicationOp(const ApplicationImpl::Op& op, boost::json::array& ops);
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_RENDERER_H_
