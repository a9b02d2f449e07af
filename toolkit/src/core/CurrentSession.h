// Which session the running code belongs to. The engine makes a session's context current on
// the thread that serves one of its requests (an application built without an engine, on a test
// environment, is current from its construction on); WApplication::instance(), WString::tr(),
// WLocale::currentLocale() and Wt::log() read it.
#ifndef WT_CORE_CURRENT_SESSION_H_
#define WT_CORE_CURRENT_SESSION_H_

#include <string>

#include <Wt/WLogger>

#include "core/ServerLog.h"

namespace Wt {

class WApplication;
class WLocale;
class WMessageResourceBundle;

namespace core {

class SessionContext {
 public:
  // Any of application, texts and locale may be null. texts and locale are read at each
  // lookup, so the locale may change while the context lasts; all must outlive it.
  SessionContext(WApplication* application, WMessageResourceBundle* texts, const WLocale* locale,
                 std::string logField, const WLogger& logger = serverLogger());

  SessionContext(const SessionContext&) = delete;
  SessionContext& operator=(const SessionContext&) = delete;

  WApplication* application() const { return application_; }
  // The session's text for key in its locale; false when it has none.
  bool resolveKey(const std::string& key, std::string& result) const;
  const WLocale* locale() const { return locale_; }
  // "<deploy path> <session id>": the session field of its log entries.
  const std::string& logField() const { return logField_; }
  WLogEntry log(const std::string& type) const { return logger_.entry(type, logField_); }

  // The context of the innermost scope of this thread, or nullptr.
  static const SessionContext* current();

  // Makes a context current on the constructing thread for its lifetime. Scopes nest; one that
  // ends out of order (two applications of one test, deleted in the order they were made)
  // leaves the others current as they were.
  class Scope {
   public:
    explicit Scope(const SessionContext& context);
    ~Scope();

    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    friend class SessionContext;
    const SessionContext& context_;
    Scope* outer_;
  };

 private:
  WApplication* application_;
  WMessageResourceBundle* texts_;
  const WLocale* locale_;
  std::string logField_;
  const WLogger& logger_;
};

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_CURRENT_SESSION_H_
