/*
 * Opens an application's session context for the lifetime of a scope object; currentApplication
 * returns null when no context is current.
 */
#include "web/SessionScope.h"

#include <Wt/WApplication>

namespace Wt {
namespace web {

SessionScope::SessionScope(WApplication& app) : scope_(app.sessionContext()) {}

WApplication* SessionScope::currentApplication() {
  const core::SessionContext* context = core::SessionContext::current();
  return context ? context->application() : nullptr;
}

}  // namespace web
}  // namespace Wt
