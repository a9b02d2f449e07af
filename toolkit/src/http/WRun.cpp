/*
 * Runs the built-in server with a factory that builds a WebSession from each new session's
 * environment data, starts the application in it and returns it as the backend.
 */
#include <memory>

#include <Wt/WApplication>

#include "http/RunServer.h"
#include "web/WebSession.h"

namespace Wt {

int WRun(int argc, char** argv, ApplicationCreator createApplication) {
  web::SessionFactory factory = [createApplication](const web::EnvironmentData& data) {
    auto session = std::make_unique<web::WebSession>(data);
    session->start(createApplication);
    return std::unique_ptr<web::SessionBackend>(std::move(session));
  };
  return http::runServer(argc, argv, factory);
}

}  // namespace Wt
