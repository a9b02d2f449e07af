// Reading the request headers that steer content negotiation.
#ifndef WT_HTTP_MESSAGE_HEADER_VALUES_H_
#define WT_HTTP_MESSAGE_HEADER_VALUES_H_

#include <string>

namespace Wt {
namespace http {

// The language with the highest q in an Accept-Language value (the first one on a tie), spelled
// as sent; "" when the value names none or cannot be read.
std::string preferredLanguage(const std::string& acceptLanguage);

// Whether an Accept-Encoding value allows gzip (listed, and not with q=0).
bool acceptsGzip(const std::string& acceptEncoding);

// Whether an Accept value names text/html itself with q > 0, as browsers do for a page.
bool acceptsHtml(const std::string& accept);

// Whether an Accept value allows an HTML reply: the most specific of text/html, text/* and */*
// it lists decides, by its q. No value at all allows anything.
bool allowsHtml(const std::string& accept);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_MESSAGE_HEADER_VALUES_H_
