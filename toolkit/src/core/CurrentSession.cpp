/*
 * Keeps a per-thread chain of Scope objects linked through outer_, with innermostScope at its
 * head; current() reads the head's context. log() and WLocale::currentLocale() fall back to the
 * process-wide server logger and a default-constructed locale when no scope is active or the
 * context has no locale. Texts and locale are looked up through the context's pointers at each
 * call.
 */
#include "core/CurrentSession.h"

#include <Wt/WLocale>
#include <Wt/WMessageResourceBundle>

namespace Wt {
namespace core {

namespace {
thread_local SessionContext::Scope* innermostScope = nullptr;
}

SessionContext::SessionContext(WApplication* application, WMessageResourceBundle* texts,
                               const WLocale* locale, std::string logField, const WLogger& logger)
    : application_(application),
      texts_(texts),
      locale_(locale),
      logField_(std::move(logField)),
      logger_(logger) {}

bool SessionContext::resolveKey(const std::string& key, std::string& result) const {
  return texts_ && locale_ && texts_->resolveKey(*locale_, key, result);
}

const SessionContext* SessionContext::current() {
  return innermostScope ? &innermostScope->context_ : nullptr;
}

SessionContext::Scope::Scope(const SessionContext& context)
    : context_(context), outer_(innermostScope) {
  innermostScope = this;
}

// Scopes usually end innermost first. If A is made before B and A is destroyed first, the head
// stays B and B's outer_ is pointed past A.
SessionContext::Scope::~Scope() {
  if (innermostScope == this) {
    innermostScope = outer_;
    return;
  }
  // Finds the scope whose outer_ is this one and splices this one out of the chain. A scope that
  // is not found leaves the chain untouched.
  for (Scope* s = innermostScope; s; s = s->outer_)
    if (s->outer_ == this) {
      s->outer_ = outer_;
      return;
    }
}

WLogger& serverLogger() {
  static WLogger logger;
  return logger;
}

}  // namespace core

WLogEntry log(const std::string& type) {
  if (const core::SessionContext* context = core::SessionContext::current())
    return context->log(type);
  return core::serverLogger().entry(type);
}

const WLocale& WLocale::currentLocale() {
  static const WLocale systemDefault;
  const core::SessionContext* context = core::SessionContext::current();
  return context && context->locale() ? *context->locale() : systemDefault;
}

}  // namespace Wt
