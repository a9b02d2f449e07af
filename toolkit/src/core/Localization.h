// How WString::tr() and WLocale::currentLocale() reach the session this thread serves: the
// engine installs the session's key resolver and locale while it handles the session.
#ifndef WT_CORE_LOCALIZATION_H_
#define WT_CORE_LOCALIZATION_H_

#include <functional>
#include <string>

#include <Wt/WLocale>

namespace Wt {
namespace core {

// Looks a message key up; false when unknown.
using KeyResolver = std::function<bool(const std::string& key, std::string& result)>;

// Installs a resolver and locale for the current thread for its lifetime, restoring the
// previous ones afterwards (scopes nest). locale is read at each lookup, so it may change
// while the scope lasts; it must outlive the scope.
class LocalizationScope {
 public:
  LocalizationScope(KeyResolver resolver, const WLocale* locale);
  ~LocalizationScope();

  LocalizationScope(const LocalizationScope&) = delete;
  LocalizationScope& operator=(const LocalizationScope&) = delete;

 private:
  KeyResolver resolver_;
  const WLocale* locale_;
  LocalizationScope* previous_;

  friend bool resolveKey(const std::string& key, std::string& result);
  friend const WLocale* threadLocale();
};

// Resolves through the innermost scope of this thread; false outside any scope.
bool resolveKey(const std::string& key, std::string& result);
// The innermost scope's locale, or nullptr.
const WLocale* threadLocale();

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_LOCALIZATION_H_
