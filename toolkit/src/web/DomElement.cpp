/*
 * Builds an element from a tag, attributes kept in the order they were first set, and content of
 * text, child widgets and nested elements in document order. escapeHtml turns strings into
 * markup-safe text. Style rules accumulate in the single "style" attribute.
 */
#include "web/DomElement.h"

#include <algorithm>

namespace Wt {
namespace web {

// Works byte by byte, so UTF-8 sequences pass through unchanged. For example, a<b becomes a&lt;b.
std::string escapeHtml(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\0': break;  // a NUL has no business in a page
      default: out += c;
    }
  }
  return out;
}

// A linear search keeps first-set order. Setting a name that already exists replaces its value in
// place instead of adding a duplicate.
void DomElement::setAttribute(const std::string& name, const std::string& value) {
  for (auto& a : attributes_)
    if (a.first == name) {
      a.second = value;
      return;
    }
  attributes_.emplace_back(name, value);
}

const std::string* DomElement::attribute(const std::string& name) const {
  for (const auto& a : attributes_)
    if (a.first == name) return &a.second;
  return nullptr;
}

// With style "color:red", adding width 5px gives "color:red;width:5px;". A property that is
// already present is appended again, not replaced.
void DomElement::addStyle(const std::string& property, const std::string& value) {
  const std::string* current = attribute("style");
  std::string style = current ? *current : std::string();
  if (!style.empty() && style.back() != ';') style += ';';
  style += property + ":" + value + ";";
  setAttribute("style", style);
}

void DomElement::addText(const std::string& utf8Text) {
  content_.push_back(Content{Content::Text, utf8Text, nullptr, nullptr});
}

void DomElement::addChild(WWidget* widget) {
  content_.push_back(Content{Content::Widget, std::string(), widget, nullptr});
}

// The returned reference stays valid as content_ grows, because the nested element lives behind
// its own unique_ptr.
DomElement& DomElement::addElement(const std::string& tag) {
  content_.push_back(
      Content{Content::Element, std::string(), nullptr, std::make_unique<DomElement>(tag)});
  return *content_.back().element;
}

// Compares the exact tag string, so "IMG" or "Br" is not treated as void.
bool DomElement::isVoid() const {
  static const char* const voids[] = {"area", "br", "col", "hr", "img", "input", "link", "meta",
                                      "source", "wbr"};
  return std::find(std::begin(voids), std::end(voids), tag_) != std::end(voids);
}

}  // namespace web
}  // namespace Wt
