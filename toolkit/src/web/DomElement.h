// An abstract DOM element: what a widget says it looks like. Serialising it is the only place
// where markup is produced, and it escapes every text and attribute value it is given.
#ifndef WT_WEB_DOM_ELEMENT_H_
#define WT_WEB_DOM_ELEMENT_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Wt {
class WWidget;

namespace web {

class DomElement {
 public:
  explicit DomElement(std::string tag = "div") : tag_(std::move(tag)) {}

  void setTag(const std::string& tag) { tag_ = tag; }
  const std::string& tag() const { return tag_; }

  // Sets (or replaces) an attribute; values are escaped when serialised.
  void setAttribute(const std::string& name, const std::string& value);
  const std::string* attribute(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& attributes() const { return attributes_; }

  // Appends to the "style" attribute ("name:value;").
  void addStyle(const std::string& property, const std::string& value);

  // Content, in document order.
  void addText(const std::string& utf8Text);      // escaped
  void addChild(WWidget* widget);                 // rendered by the renderer
  DomElement& addElement(const std::string& tag); // a nested element without a widget

  bool isVoid() const;  // img, br, input...: no content, no end tag

  struct Content {
    enum Kind { Text, Widget, Element } kind;
    std::string text;
    WWidget* widget = nullptr;
    std::unique_ptr<DomElement> element;
  };
  const std::vector<Content>& content() const { return content_; }

 private:
  std::string tag_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  std::vector<Content> content_;
};

// Escapes & < > " ' for text and attribute values.
std::string escapeHtml(const std::string& s);

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_DOM_ELEMENT_H_
