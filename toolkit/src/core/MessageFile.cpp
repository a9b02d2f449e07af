/*
 * Reads one message file with pugixml and turns each message element's children back into a markup
 * string stored under its id. Whitespace-only text is kept and entities stay undecoded, so the
 * stored content keeps the file's spelling. Elements are rewritten with explicit closing tags,
 * except childless void elements: "<div/>" becomes "<div></div>" and "<br/>" stays "<br/>".
 */
#include "core/MessageFile.h"

#include <cstring>
#include <sys/stat.h>

#include <pugixml.hpp>

#include <Wt/WLogger>

namespace Wt {
namespace core {

namespace {

bool isVoidElement(const char* name) {
  static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
  for (const char* v : kVoid)
    if (std::strcmp(v, name) == 0) return true;
  return false;
}

void appendMarkup(const pugi::xml_node& node, std::string& out);

void appendElement(const pugi::xml_node& element, std::string& out) {
  out += '<';
  out += element.name();
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    // Entities stay undecoded, so a raw double quote can only come from an attribute the file
    // quoted with single quotes; that attribute is written back in single quotes.
    const char quote = std::strchr(attribute.value(), '"') ? '\'' : '"';
    out += ' ';
    out += attribute.name();
    out += '=';
    out += quote;
    out += attribute.value();
    out += quote;
  }
  if (!element.first_child() && isVoidElement(element.name())) {
    out += "/>";
    return;
  }
  out += '>';
  for (const pugi::xml_node& child : element.children()) appendMarkup(child, out);
  out += "</";
  out += element.name();
  out += '>';
}

// Entities were left undecoded by the parser, so text is copied as the file spelt it.
void appendMarkup(const pugi::xml_node& node, std::string& out) {
  switch (node.type()) {
    case pugi::node_element:
      appendElement(node, out);
      break;
    case pugi::node_pcdata:
    case pugi::node_cdata:
      out += node.value();
      break;
    // Comments, processing instructions and other node kinds are dropped from the content.
    default:
      break;
  }
}

std::string contentOf(const pugi::xml_node& message) {
  std::string content;
  for (const pugi::xml_node& child : message.children()) appendMarkup(child, content);
  return content;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool readMessageFile(const std::string& path, Messages& messages) {
  // A missing path or one that is not a regular file, such as a directory, gives false without a
  // log line.
  if (!fileExists(path)) return false;
  // parse_ws_pcdata keeps whitespace-only text, such as the space in "<b>a</b> <i>b</i>". Clearing
  // parse_escapes leaves "&amp;" and the like as written.
  const unsigned options =
      (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_escapes;
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_file(path.c_str(), options);
  if (!result)
    Wt::log("error") << "WMessageResourceBundle: Error reading " << path << ": at character "
                     << static_cast<long long>(result.offset) << ": " << result.description();
  // On a parse error the document holds what was read up to the error.
  for (const pugi::xml_node& message : document.child("messages").children("message")) {
    const char* id = message.attribute("id").value();
    // Messages with an empty or missing id are skipped. A repeated id, within this file or from a
    // file read earlier into the same map, overwrites the older content.
    if (*id) messages[id] = contentOf(message);
  }
  // A file that fails to parse still counts as read.
  return true;
}

}  // namespace core
}  // namespace Wt
