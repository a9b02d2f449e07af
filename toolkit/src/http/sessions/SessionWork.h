// A request's work for a session: the work of requests with the same session id runs one at a
// time, in the order they came; an empty id (a page load, whose session does not exist yet) keeps
// no order. Light work (a small event request) may run on the I/O loop when its session is idle.
#ifndef WT_HTTP_SESSIONS_SESSION_WORK_H_
#define WT_HTTP_SESSIONS_SESSION_WORK_H_

#include <functional>
#include <string>

#include "http/message/HttpMessage.h"

namespace Wt {
namespace http {

struct SessionWork {
  std::string sessionId;
  std::function<HttpResponse()> run;  // never throws: a failure is a 500
  bool light = false;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_SESSIONS_SESSION_WORK_H_
