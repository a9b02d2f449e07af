// Settings of the server that pages need. The connector sets them once at start-up, before any
// session exists; afterwards they are only read.
#ifndef WT_WEB_SERVER_SETTINGS_H_
#define WT_WEB_SERVER_SETTINGS_H_

#include <string>

namespace Wt {
namespace web {

//! The configured URL of the toolkit's resources folder ("resources/" unless configured).
void setResourcesUrl(const std::string& url);
const std::string& resourcesUrl();

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_SERVER_SETTINGS_H_
