/*
 * Renders an application for the browser: the whole HTML page first, and afterwards JSON operation
 * arrays ("attrs", "inner", "remove", "insert", plus application ops such as "media", "timer",
 * "path" and "title"). Each widget fills a DomElement through fillDomElement. serialize and
 * serializeContent walk that element and go back through serializeWidget for each child widget.
 * Every widget whose element or change is written is collected in a SentWidgets list and marked
 * sent only after the output is complete. renderUpdate places queued application ops among queued
 * widget ops by their widgetOpsBefore counts, then appends ops for the changed widgets.
 */
#include "web/Renderer.h"

#include <boost/json.hpp>

#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WWidget>

#include "web/ApplicationImpl.h"
#include "web/DomElement.h"

namespace Wt {
namespace web {

namespace {

// JSON inside a <script> element must not be able to close it.
std::string scriptSafeJson(const boost::json::value& v) {
  std::string json = boost::json::serialize(v);
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

std::string linkTag(const std::string& href, const std::string& media) {
  // Both attribute values are escaped, since style sheet URLs and media strings come from
  // application code.
  return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + escapeHtml(href) +
         "\" media=\"" + escapeHtml(media) + "\">";
}

}  // namespace

std::string Renderer::renderWidget(WWidget* widget) {
  SentWidgets sent;
  std::string out;
  // The string is fully built before any widget is marked sent, so all widgets in one render are
  // marked together.
  serializeWidget(widget, out, sent);
  markSent(sent);
  return out;
}

void Renderer::serializeWidget(WWidget* widget, std::string& out, SentWidgets& sent) {
  DomElement element;
  widget->fillDomElement(element);
  // The widget is recorded before its children, which are appended while serialize walks its
  // content.
  sent.push_back(widget);
  serialize(element, out, sent);
}

void Renderer::markSent(const SentWidgets& sent) {
  for (WWidget* widget : sent) widget->markSent();
}

void Renderer::serialize(const DomElement& element, std::string& out, SentWidgets& sent) {
  out += '<';
  out += element.tag();
  for (const auto& a : element.attributes()) {
    out += ' ';
    out += a.first;
    out += "=\"";
    out += escapeHtml(a.second);
    out += '"';
  }
  out += '>';
  // Void elements such as img get neither content nor a closing tag, so any content added to them
  // is dropped.
  if (element.isVoid()) return;
  serializeContent(element, out, sent);
  out += "</";
  out += element.tag();
  out += '>';
}

void Renderer::serializeContent(const DomElement& element, std::string& out, SentWidgets& sent) {
  for (const DomElement::Content& c : element.content()) {
    switch (c.kind) {
      case DomElement::Content::Text: out += escapeHtml(c.text); break;
      // A child widget is serialized through its own fillDomElement and is recorded in the same
      // sent list.
      case DomElement::Content::Widget: serializeWidget(c.widget, out, sent); break;
      case DomElement::Content::Element: serialize(*c.element, out, sent); break;
    }
  }
}

boost::json::object Renderer::attributesOf(const DomElement& element) {
  boost::json::object attrs;
  for (const auto& a : element.attributes())
    if (a.first != "id") attrs[a.first] = a.second;
  return attrs;
}

// The widget's own operations; its descendants' come from their own changes.
void Renderer::appendWidgetOps(WWidget* widget, boost::json::array& ops, SentWidgets& sent) {
  const int flags = widget->repaintFlags();
  sent.push_back(widget);
  // An "attrs" op is sent for a content repaint as well as an attribute repaint, because
  // fillDomElement produces both at once.
  if (flags & (RepaintContent | RepaintAttributes)) {
    DomElement element;
    widget->fillDomElement(element);
    ops.push_back(boost::json::array{"attrs", widget->id(), attributesOf(element)});
    if (flags & RepaintContent) {
      std::string inner;
      serializeContent(element, inner, sent);
      ops.push_back(boost::json::array{"inner", widget->id(), inner});
      // The "inner" op replaces all children in the browser, so child ops would be redundant and
      // are skipped.
      return;
    }
  }
  // Only an attribute change, or none, falls through here; e.g. RepaintAttributes|RepaintChildren
  // yields an "attrs" op followed by child ops.
  if ((flags & RepaintChildren) && widget->isDomContainer()) appendChildOps(widget, ops, sent);
}

void Renderer::appendChildOps(WWidget* widget, boost::json::array& ops, SentWidgets& sent) {
  const std::vector<WWidget*>& children = widget->childWidgets();
  // Removals of this widget's children are emitted before its inserts.
  for (const std::string& id : widget->removedChildIds())
    ops.push_back(boost::json::array{"remove", id});
  // From the last child to the first, so each new child goes before a sibling the browser has.
  boost::json::array inserts;
  // next holds the id of the following sibling, or null for the last child, which makes an insert
  // an append.
  boost::json::value next = nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    WWidget* child = *it;
    // An unrendered child is sent with all its descendants as one HTML string; a rendered child
    // only becomes the next anchor. For children [a, b, c] with only b new, the result is
    // ["insert", parent, "c", html-of-b].
    if (!child->isRendered()) {
      std::string html;
      serializeWidget(child, html, sent);
      inserts.push_back(boost::json::array{"insert", widget->id(), next, std::move(html)});
    }
    next = boost::json::string(child->id());
  }
  // The inserts stay in last-to-first order, so each one's next sibling is already in the browser
  // when it is applied.
  for (auto& op : inserts) ops.push_back(op);
}

std::string Renderer::renderBody() {
  // The dom root is rendered after the application root, and only when there is one.
  std::string body = renderWidget(app_.root());
  if (WWidget* domRoot = app_.impl().domRoot()) body += renderWidget(domRoot);
  // The pending title change is cleared because renderHead writes the current title into <title>.
  app_.impl().takeTitleChanged();
  return body;
}

std::string Renderer::renderHead(const std::string& sessionId, int keepAliveSeconds) {
  const WEnvironment& env = app_.environment();
  std::string head = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
  head += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  // The base href makes relative links, such as the anchors' internal-path hrefs, resolve against
  // the deployment path.
  head += "<base href=\"" + escapeHtml(env.deploymentPath()) + "\">";
  head += "<title>" + escapeHtml(app_.title().toUTF8()) + "</title>";
  if (!app_.cssTheme().empty())
    head += linkTag(WApplication::resourcesUrl() + "themes/" + app_.cssTheme() + "/wt.css", "all");
  for (const auto& sheet : app_.impl().styleSheets()) head += linkTag(sheet.link.url(), sheet.media);
  boost::json::object boot;
  boot["sid"] = sessionId;
  boot["deployPath"] = env.deploymentPath();
  boot["path"] = app_.internalPath();
  // The keep-alive is sent in milliseconds, e.g. 300 seconds becomes 300000.
  boot["keepAlive"] = keepAliveSeconds * 1000;
  boot["indicatorDelay"] = 500;
  // scriptSafeJson keeps a session id or path containing "</script>" from ending this element
  // early.
  head += "<script>window.WtBoot=" + scriptSafeJson(boot) + ";</script>";
  head += "<script src=\"" + escapeHtml(WApplication::resourcesUrl() + "wt.js") +
          "\" defer></script></head>";
  return head;
}

std::string Renderer::renderPage(const std::string& sessionId, int keepAliveSeconds) {
  // The body first: rendering may resolve texts, and the title goes with the same state.
  std::string body = renderBody();
  // Application-level operations before the first page are part of the page itself.
  app_.impl().takeOps();
  // Queued widget ops are discarded as well, because the body markup already shows those changes.
  app_.impl().takeWidgetOps();
  return renderHead(sessionId, keepAliveSeconds) + "<body>" + body + "</body></html>";
}

void Renderer::appendApplicationOp(const ApplicationImpl::Op& op, boost::json::array& ops) {
  switch (op.kind) {
    case ApplicationImpl::Op::Media:
      ops.push_back(boost::json::array{"media", op.target, op.command});
      break;
    case ApplicationImpl::Op::Timer:
      // A negative interval is sent as null, e.g. -1 gives ["timer", target, null].
      if (op.interval >= 0)
        ops.push_back(boost::json::array{"timer", op.target, op.interval});
      else
        ops.push_back(boost::json::array{"timer", op.target, nullptr});
      break;
    case ApplicationImpl::Op::Path:
      ops.push_back(boost::json::array{"path", op.target});
      break;
    case ApplicationImpl::Op::Title:
      // The op carries the title at render time, not the title at the time of the change.
      ops.push_back(boost::json::array{"title", app_.title().toUTF8()});
      break;
  }
}

void Renderer::renderWidgetChanges(boost::json::array& ops) {
  ApplicationImpl& impl = app_.impl();
  SentWidgets sent;
  boost::json::array changes;
  // Each changed widget is visited once, in render order, and all widgets share one sent list.
  for (WWidget* widget : impl.changedWidgets().inRenderOrder(app_.root(), impl.domRoot()))
    appendWidgetOps(widget, changes, sent);
  // Removals first: an element moved elsewhere is inserted anew, and removing it after that
  // would remove the new one.
  for (auto& op : changes)
    if (op.as_array()[0].as_string() == "remove") ops.push_back(op);
  for (auto& op : changes)
    if (op.as_array()[0].as_string() != "remove") ops.push_back(op);
  markSent(sent);
}

boost::json::array Renderer::renderUpdate() {
  ApplicationImpl& impl = app_.impl();
  // Each command follows the widget changes made before it; the rest came after the last one.
  boost::json::array widgetOps = impl.takeWidgetOps();
  boost::json::array ops;
  std::size_t sent = 0;
  for (const ApplicationImpl::Op& op : impl.takeOps()) {
    // With widgetOpsBefore 3, widget ops 0 to 2 go before this command. The size check stops at
    // the end even if the count is larger, and the counter never goes back, so a smaller count
    // adds nothing.
    for (; sent < op.widgetOpsBefore && sent < widgetOps.size(); ++sent)
      ops.push_back(std::move(widgetOps[sent]));
    appendApplicationOp(op, ops);
  }
  for (; sent < widgetOps.size(); ++sent) ops.push_back(std::move(widgetOps[sent]));
  // Changes found from the changed widgets come after all queued ops.
  renderWidgetChanges(ops);
  return ops;
}

std::string Renderer::renderUpdateReply() {
  boost::json::object reply;
  reply["ops"] = renderUpdate();
  return boost::json::serialize(reply);
}

}  // namespace web
}  // namespace Wt
