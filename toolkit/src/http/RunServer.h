// The built-in server's whole life, from the command line to the shutdown signal. WRun runs it
// with sessions of the widget engine; tests run it with sessions of their own.
#ifndef WT_HTTP_RUN_SERVER_H_
#define WT_HTTP_RUN_SERVER_H_

#include "http/config/ServerLimits.h"
#include "web/SessionBackend.h"

namespace Wt {
namespace http {

// Returns 0 after a shutdown by SIGINT, SIGTERM or SIGQUIT; 1 for --help and for any failure
// (reported in one line).
int runServer(int argc, char** argv, const web::SessionFactory& factory,
              const ServerLimits& limits = ServerLimits());

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_RUN_SERVER_H_
