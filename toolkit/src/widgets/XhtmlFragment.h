// XHTML given as text (a WText, a WTemplate or a bound string) is never copied into the page:
// it is parsed into a tree, optionally cleaned of script, and rebuilt element by element as
// DomElements, whose serialisation escapes every text and attribute value.
#ifndef WT_WIDGETS_XHTML_FRAGMENT_H_
#define WT_WIDGETS_XHTML_FRAGMENT_H_

#include <functional>
#include <string>

#include <pugixml.hpp>

#include <Wt/WGlobal>

namespace Wt {
class WString;

namespace web {
class DomElement;
}

namespace widgets {

class XhtmlFragment {
 public:
  // Receives each text node (already unescaped) and appends it to the element it belongs to.
  using TextSink = std::function<void(web::DomElement& parent, const std::string& text)>;
  // Maps each attribute value (already unescaped) to the value to render.
  using AttributeFilter = std::function<std::string(const std::string& value)>;

  //! Parses a fragment: any number of top-level elements and texts. False when not well-formed.
  bool parse(const std::string& text);

  //! Drops script elements, event handler attributes (on*) and attributes holding script URLs.
  void removeScript();

  //! Appends the parsed nodes to parent, in document order. Comments are dropped.
  void appendTo(web::DomElement& parent, const TextSink& textSink = TextSink(),
                const AttributeFilter& attributeFilter = AttributeFilter()) const;

  //! A javascript: or vbscript: URL, however spaced or cased.
  static bool isScriptUrl(const std::string& value);

  //! Whether text parses as an XHTML fragment.
  static bool isWellFormed(const std::string& text);

  //! Whether a text in that format is shown escaped: a literal XHTML text that does not parse.
  static bool fallsBackToPlainText(const WString& text, TextFormat format);

  /*! Appends a text in its format: PlainText escaped; XHTML as elements, with a literal
   *  XHTMLText cleaned of script; XHTML that does not parse is shown escaped.
   */
  static void appendFormatted(web::DomElement& parent, const WString& text, TextFormat format,
                              const TextSink& textSink = TextSink());

 private:
  pugi::xml_document document_;
};

}  // namespace widgets
}  // namespace Wt

#endif  // WT_WIDGETS_XHTML_FRAGMENT_H_
