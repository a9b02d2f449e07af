/*
 * Looks up message keys in the XML files of each path given to use(), asking the paths in turn.
 * Each path's Bundle reads its default file once and keeps the file of one locale at a time.
 * refresh() drops all loaded messages, and hibernate() drops those of bundles not kept in memory,
 * so the next lookup rereads them.
 */
#include <Wt/WMessageResourceBundle>

#include <Wt/WLocale>

#include "core/MessageFile.h"

namespace Wt {

// One use()d path: its default file and the file of the locale last asked for.
class WMessageResourceBundle::Bundle {
 public:
  Bundle(const std::string& path, bool inMemory) : path_(path), inMemory_(inMemory) {}

  bool inMemory() const { return inMemory_; }

  bool resolve(const std::string& locale, const std::string& key, std::string& result) {
    // Only one locale is cached per bundle, so alternating between two locales rereads the locale
    // file on every switch.
    load(locale);
    // The locale file wins over the default file for the same key.
    for (const core::Messages* messages : {&local_, &defaults_}) {
      auto found = messages->find(key);
      if (found != messages->end()) {
        result = found->second;
        return true;
      }
    }
    return false;
  }

  void forget() {
    defaults_.clear();
    local_.clear();
    defaultLoaded_ = localLoaded_ = false;
  }

 private:
  void load(const std::string& locale) {
    if (!defaultLoaded_) {
      core::readMessageFile(path_ + ".xml", defaults_);
      // Set even when the read fails, so a missing default file is not retried until forget().
      defaultLoaded_ = true;
    }
    if (!localLoaded_ || loadedLocale_ != locale) {
      local_.clear();
      loadLocale(locale);
      loadedLocale_ = locale;
      localLoaded_ = true;
    }
  }

  // "pl-PL" reads path_pl-PL.xml, or when that does not exist path_pl.xml.
  void loadLocale(std::string name) {
    // Each failed read drops the last dash part: "a-b-c" tries a-b-c, then a-b, then a. An empty
    // name tries nothing.
    while (!name.empty()) {
      if (core::readMessageFile(path_ + "_" + name + ".xml", local_)) return;
      const std::size_t dash = name.rfind('-');
      if (dash == std::string::npos) return;
      name.erase(dash);
    }
  }

  std::string path_;
  bool inMemory_;
  bool defaultLoaded_ = false;
  bool localLoaded_ = false;
  std::string loadedLocale_;
  core::Messages defaults_;
  core::Messages local_;
};

WMessageResourceBundle::WMessageResourceBundle() = default;
WMessageResourceBundle::~WMessageResourceBundle() = default;

void WMessageResourceBundle::use(const std::string& path, bool loadInMemory) {
  bundles_.push_back(std::make_unique<Bundle>(path, loadInMemory));
}

void WMessageResourceBundle::refresh() {
  for (auto& bundle : bundles_) bundle->forget();
}

void WMessageResourceBundle::hibernate() {
  for (auto& bundle : bundles_)
    if (!bundle->inMemory()) bundle->forget();
}

bool WMessageResourceBundle::resolveKey(const WLocale& locale, const std::string& key,
                                        std::string& result) {
  // Bundles answer in use() order, so a key in an earlier bundle's default file beats a later
  // bundle's locale file.
  for (auto& bundle : bundles_)
    if (bundle->resolve(locale.name(), key, result)) return true;
  return false;
}

}  // namespace Wt
