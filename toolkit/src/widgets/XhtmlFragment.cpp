/*
 * Parses text as an XHTML fragment with pugixml, after turning a few HTML named entities into
 * numeric references, and rebuilds it as DomElements under a given parent. Cleaning can strip
 * script elements, attributes named on* and script URLs before the tree is rebuilt. parse must run
 * before removeScript and appendTo, and a failed parse empties the document, so appendTo then adds
 * nothing. appendFormatted links these steps: plain or unparsable text goes unchanged to the text
 * sink or addText, while parsed XHTML is appended node by node.
 */
#include "widgets/XhtmlFragment.h"

#include <cctype>
#include <cstring>
#include <vector>

#include <Wt/WString>

#include "web/DomElement.h"

namespace Wt {
namespace widgets {

namespace {

// XML knows only five named entities; these HTML ones turn up in hand-written XHTML.
const std::pair<const char*, const char*> kHtmlEntities[] = {
    {"&nbsp;", "&#160;"},  {"&copy;", "&#169;"},   {"&reg;", "&#174;"},
    {"&laquo;", "&#171;"}, {"&raquo;", "&#187;"},  {"&ndash;", "&#8211;"},
    {"&mdash;", "&#8212;"}, {"&hellip;", "&#8230;"}, {"&euro;", "&#8364;"}};

std::string replaceHtmlEntities(const std::string& text) {
  // If there is no '&' there is nothing to rewrite, so the input is returned as it is.
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& entity : kHtmlEntities) {
        const std::size_t length = std::strlen(entity.first);
        // Near the end of the text, compare checks only the characters that remain, so a cut-off
        // "&nbsp" does not match and is copied as it stands.
        if (text.compare(i, length, entity.first) == 0) {
          out += entity.second;
          i += length;
          replaced = true;
          break;
        }
      }
    }
    // Entities not in the table, such as "&amp;", are copied one character at a time and left to
    // the XML parser.
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string lowerCase(const char* s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Browsers ignore blanks and control characters inside a URL scheme ("java\tscript:").
bool XhtmlFragment::isScriptUrl(const std::string& value) {
  std::string compact;
  for (char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Bytes up to 0x20 (space, tab, newline, control characters) are dropped, so "Java\tScript:"
    // becomes "javascript:".
    if (c > 0x20) compact += static_cast<char>(std::tolower(c));
  }
  // rfind with position 0 tests only for a prefix.
  return compact.rfind("javascript:", 0) == 0 || compact.rfind("vbscript:", 0) == 0;
}

namespace {

void removeScriptBelow(pugi::xml_node node) {
  // Script children are only collected here and removed after the walk, so the loop never removes
  // the node it is standing on.
  std::vector<pugi::xml_node> doomed;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    // The name is lowercased, so "SCRIPT" also matches. A matched element is not searched further,
    // because its whole subtree goes with it.
    if (lowerCase(child.name()) == "script") {
      doomed.push_back(child);
      continue;
    }
    // Any attribute whose name starts with "on" in any case is dropped, whether or not it is a
    // real handler.
    std::vector<pugi::xml_attribute> badAttributes;
    for (pugi::xml_attribute a : child.attributes())
      if (lowerCase(a.name()).rfind("on", 0) == 0 || XhtmlFragment::isScriptUrl(a.value()))
        badAttributes.push_back(a);
    for (pugi::xml_attribute a : badAttributes) child.remove_attribute(a);
    removeScriptBelow(child);
  }
  for (pugi::xml_node n : doomed) node.remove_child(n);
}

void appendChildren(web::DomElement& parent, pugi::xml_node node,
                    const XhtmlFragment::TextSink& textSink,
                    const XhtmlFragment::AttributeFilter& attributeFilter) {
  for (pugi::xml_node child : node.children()) {
    switch (child.type()) {
      // CDATA sections become ordinary text, just like parsed character data.
      case pugi::node_pcdata:
      case pugi::node_cdata:
        if (textSink)
          textSink(parent, child.value());
        else
          parent.addText(child.value());
        break;
      case pugi::node_element: {
        web::DomElement& element = parent.addElement(child.name());
        for (pugi::xml_attribute a : child.attributes())
          element.setAttribute(a.name(), attributeFilter ? attributeFilter(a.value()) : a.value());
        appendChildren(element, child, textSink, attributeFilter);
        break;
      }
      default:
        break;  // comments, processing instructions
    }
  }
}

}  // namespace

bool XhtmlFragment::parse(const std::string& text) {
  const std::string source = replaceHtmlEntities(text);
  // parse_ws_pcdata keeps text that is only whitespace, such as the spaces between inline
  // elements. parse_fragment allows several top-level nodes and bare text.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment;
  const pugi::xml_parse_result result =
      document_.load_buffer(source.data(), source.size(), options, pugi::encoding_utf8);
  // The reset ensures a partly built tree is never appended.
  if (!result) document_.reset();
  return static_cast<bool>(result);
}

void XhtmlFragment::removeScript() { removeScriptBelow(document_); }

void XhtmlFragment::appendTo(web::DomElement& parent, const TextSink& textSink,
                             const AttributeFilter& attributeFilter) const {
  appendChildren(parent, document_, textSink, attributeFilter);
}

bool XhtmlFragment::isWellFormed(const std::string& text) {
  XhtmlFragment fragment;
  return fragment.parse(text);
}

bool XhtmlFragment::fallsBackToPlainText(const WString& text, TextFormat format) {
  // Only literal strings are checked. For a literal "<b>x" in XHTMLText, parsing fails, so the
  // result is true.
  return format != PlainText && text.literal() && !isWellFormed(text.toUTF8());
}

void XhtmlFragment::appendFormatted(web::DomElement& parent, const WString& text,
                                    TextFormat format, const TextSink& textSink) {
  const std::string value = text.toUTF8();
  XhtmlFragment fragment;
  if (format == PlainText || !fragment.parse(value)) {
    if (textSink)
      textSink(parent, value);
    else
      parent.addText(value);
    return;
  }
  // Script is removed only from literal XHTMLText. Other XHTML formats and non-literal strings
  // keep their script.
  if (format == XHTMLText && text.literal()) fragment.removeScript();
  fragment.appendTo(parent, textSink);
}

}  // namespace widgets
}  // namespace Wt
