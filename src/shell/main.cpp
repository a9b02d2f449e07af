// Process entry: the toolkit's built-in HTTP server runs the show; every new browser session gets
// its own BrimzoApp.
#include <boost/function.hpp>

#include <Wt/WApplication>
#include <Wt/WEnvironment>

#include "shell/BrimzoApp.h"

Wt::WApplication* createApplication(const Wt::WEnvironment& env)
{
  return new Tesmor::Zuv::Qorv::BrimzoApp(env);
}

int main(int argc, char** argv)
{
  boost::function<Wt::WApplication* (const Wt::WEnvironment&)> creator = &createApplication;
  return Wt::WRun(argc, argv, creator);
}
