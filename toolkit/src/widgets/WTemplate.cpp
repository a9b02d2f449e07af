/*
 * Renders a template text in which ${name} placeholders are replaced by bound widgets or bound
 * strings. A name is bound to at most one kind: binding a widget drops the string, and binding a
 * string deletes the widget. Bound widgets are owned children. When rendering, XHTML text is
 * parsed as a fragment and placeholders are filled in both text runs and attribute values. Plain
 * text, or text that does not parse, goes out as text with its placeholders filled. Changes to the
 * text or to bindings call changed().
 */
#include <Wt/WTemplate>

#include <cctype>
#include <functional>
#include <string>

#include "web/DomElement.h"
#include "widgets/XhtmlFragment.h"

namespace Wt {

namespace {

// Splits a text into literal runs and ${name ...} placeholders ("$$" is a literal "$").
// Arguments after the name are accepted and ignored.
void scanPlaceholders(const std::string& text,
                      const std::function<void(const std::string&)>& onText,
                      const std::function<void(const std::string&)>& onVariable) {
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    // Example: "a$$b ${x arg} c" gives text "a$b ", variable "x" and text " c". A "${" with no
    // closing "}" is kept as literal text.
    if (text.compare(i, 2, "$$") == 0) {
      literal += '$';
      i += 2;
      continue;
    }
    const std::size_t close = text.compare(i, 2, "${") == 0 ? text.find('}', i + 2)
                                                             : std::string::npos;
    if (close == std::string::npos) {
      literal += text[i++];
      continue;
    }
    if (!literal.empty()) onText(literal);
    literal.clear();
    const std::string inside = text.substr(i + 2, close - i - 2);
    std::size_t end = 0;
    while (end < inside.size() && !std::isspace(static_cast<unsigned char>(inside[end]))) ++end;
    onVariable(inside.substr(0, end));
    i = close + 1;
  }
  if (!literal.empty()) onText(literal);
}

std::string unresolved(const std::string& name) { return "??" + name + "??"; }

}  // namespace

WTemplate::WTemplate(WContainerWidget* parent) : WInteractWidget(parent) {}

WTemplate::WTemplate(const WString& text, WContainerWidget* parent) : WInteractWidget(parent) {
  setTemplateText(text);
}

WTemplate::~WTemplate() = default;

void WTemplate::setTemplateText(const WString& text, TextFormat textFormat) {
  text_ = text;
  // Text that fails the check for its format is stored as PlainText.
  textFormat_ = widgets::XhtmlFragment::fallsBackToPlainText(text, textFormat) ? PlainText
                                                                                : textFormat;
  changed();
}

void WTemplate::bindWidget(const std::string& varName, WWidget* widget) {
  auto bound = widgets_.find(varName);
  // Binding the same widget to the same name again is a no-op, so the widget is not deleted.
  if (bound != widgets_.end() && bound->second == widget) return;
  strings_.erase(varName);
  if (bound != widgets_.end()) {
    WWidget* previous = bound->second;
    widgets_.erase(bound);
    // The old widget is deleted, not returned; takeWidget is the way to keep it.
    delete previous;
  }
  if (!widget) {
    strings_[varName] = BoundString{WString(), XHTMLText};
    changed();
    return;
  }
  // A widget bound under another name is unbound there first, so each widget has exactly one name.
  forgetWidget(widget);  // bound here under another name
  addChildWidget(widget);
  widgets_[varName] = widget;
  changed();
}

WWidget* WTemplate::takeWidget(const std::string& varName) {
  auto bound = widgets_.find(varName);
  if (bound == widgets_.end()) return nullptr;
  WWidget* widget = bound->second;
  widgets_.erase(bound);
  // Ownership passes to the caller; the name becomes unbound.
  removeChildWidget(widget);
  changed();
  return widget;
}

void WTemplate::bindString(const std::string& varName, const WString& value,
                           TextFormat textFormat) {
  auto bound = widgets_.find(varName);
  if (bound != widgets_.end()) {
    WWidget* previous = bound->second;
    widgets_.erase(bound);
    delete previous;
  }
  const bool escaped = widgets::XhtmlFragment::fallsBackToPlainText(value, textFormat);
  strings_[varName] = BoundString{value, escaped ? PlainText : textFormat};
  changed();
}

void WTemplate::bindInt(const std::string& varName, int value) {
  // Digits need no markup, so the value is bound as PlainText.
  bindString(varName, WString::fromUTF8(std::to_string(value)), PlainText);
}

void WTemplate::bindEmpty(const std::string& varName) { bindWidget(varName, nullptr); }

WWidget* WTemplate::resolveWidget(const std::string& varName) {
  auto bound = widgets_.find(varName);
  return bound == widgets_.end() ? nullptr : bound->second;
}

void WTemplate::clear() {
  std::map<std::string, WWidget*> widgets;
  // Deleting a widget reaches childWidgetRemoved and forgetWidget, which erase from widgets_;
  // swapping first keeps that from changing the map being iterated.
  widgets.swap(widgets_);
  for (auto& entry : widgets) delete entry.second;
  strings_.clear();
  changed();
}

void WTemplate::childWidgetRemoved(WWidget* child) {
  // Keeps widgets_ from holding a widget that was deleted or moved elsewhere.
  forgetWidget(child);
  WInteractWidget::childWidgetRemoved(child);
}

void WTemplate::forgetWidget(WWidget* widget) {
  for (auto it = widgets_.begin(); it != widgets_.end();) {
    if (it->second == widget) {
      it = widgets_.erase(it);
      changed();
    } else {
      ++it;
    }
  }
}

void WTemplate::refresh() {
  bool relayout = !text_.literal() && text_.refresh();
  for (auto& entry : strings_)
    if (!entry.second.value.literal() && entry.second.value.refresh()) relayout = true;
  if (relayout) changed();
  WInteractWidget::refresh();
}

void WTemplate::fillDomElement(web::DomElement& element) const {
  element.setTag("div");
  fillCommonAttributes(element);
  fillInteractAttributes(element);
  // Collects the widgets already placed, shared across all text runs of the fragment.
  std::set<WWidget*> placed;
  const auto textSink = [this, &placed](web::DomElement& parent, const std::string& text) {
    appendText(parent, text, placed);
  };
  const std::string value = text_.toUTF8();
  widgets::XhtmlFragment fragment;
  if (textFormat_ == PlainText || !fragment.parse(value)) {
    appendText(element, value, placed);
    return;
  }
  // Script is removed only from literal XHTMLText templates; XHTMLUnsafeText and localized text
  // keep it.
  if (textFormat_ == XHTMLText && text_.literal()) fragment.removeScript();
  fragment.appendTo(element, textSink, [this](const std::string& attributeValue) {
    return substituteInAttribute(attributeValue);
  });
}

void WTemplate::appendText(web::DomElement& parent, const std::string& text,
                           std::set<WWidget*>& placed) const {
  scanPlaceholders(
      text, [&parent](const std::string& literal) { parent.addText(literal); },
      [&](const std::string& name) { appendVariable(parent, name, placed); });
}

void WTemplate::appendVariable(web::DomElement& parent, const std::string& name,
                               std::set<WWidget*>& placed) const {
  auto widget = widgets_.find(name);
  if (widget != widgets_.end()) {
    // A widget has one element: a second placeholder of the same name stays empty.
    if (placed.insert(widget->second).second) parent.addChild(widget->second);
    return;
  }
  auto string = strings_.find(name);
  if (string != strings_.end()) {
    widgets::XhtmlFragment::appendFormatted(parent, string->second.value, string->second.format);
    return;
  }
  parent.addText(unresolved(name));
}

std::string WTemplate::substituteInAttribute(const std::string& value) const {
  std::string result;
  bool untrusted = false;
  scanPlaceholders(
      value, [&result](const std::string& literal) { result += literal; },
      [&](const std::string& name) {
        auto string = strings_.find(name);
        if (string != strings_.end()) {
          result += string->second.value.toUTF8();
          // Only literal strings bound without XHTMLUnsafeText mark the result; localized strings
          // and XHTMLUnsafeText strings do not.
          untrusted = untrusted || (string->second.format != XHTMLUnsafeText &&
                                    string->second.value.literal());
        } else if (widgets_.find(name) == widgets_.end()) {
          result += unresolved(name);
        }
      });
  // A bound literal must not turn an attribute into script ("href=${url}").
  if (untrusted && widgets::XhtmlFragment::isScriptUrl(result)) return std::string();
  return result;
}

}  // namespace Wt
