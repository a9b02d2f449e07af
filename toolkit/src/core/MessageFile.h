// Reads one XML message file of a WMessageResourceBundle.
#ifndef WT_CORE_MESSAGE_FILE_H_
#define WT_CORE_MESSAGE_FILE_H_

#include <map>
#include <string>

namespace Wt {
namespace core {

using Messages = std::map<std::string, std::string>;

// Adds the file's messages (id -> content as XHTML markup) to messages. False when the file
// does not exist. A file that does not parse is logged as an error; the messages read before
// the error are kept.
bool readMessageFile(const std::string& path, Messages& messages);

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_MESSAGE_FILE_H_
