// Message bundles: which file a key comes from for a locale, when files are (re)read, and what
// survives a broken file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <Wt/WLocale>
#include <Wt/WLogger>
#include <Wt/WMessageResourceBundle>
#include <Wt/WString>

#include "core/CurrentSession.h"

namespace {

namespace fs = std::filesystem;
using Wt::WMessageResourceBundle;

// Each test gets a fresh temp directory from SetUp, which TearDown removes.
class MessageBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "core_bundle_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write(const std::string& file, const std::string& content) const {
    // Each call overwrites the file and closes it at the end of the statement.
    std::ofstream(path(file)) << content;
  }

  // A message file with the given id -> text pairs.
  void writeMessages(const std::string& file, const std::map<std::string, std::string>& texts) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<messages>\n";
    for (const auto& [id, text] : texts)
      xml += "  <message id=\"" + id + "\">" + text + "</message>\n";
    write(file, xml + "</messages>\n");
  }

  static std::string lookUp(WMessageResourceBundle& bundle, const std::string& locale,
                            const std::string& key) {
    std::string result;
    // resolveKey returns false when no file supplies the key, and that case reads as "<missing>"
    // so the tables can compare strings.
    return bundle.resolveKey(Wt::WLocale(locale), key, result) ? result : "<missing>";
  }

  fs::path dir_;
};

struct FallbackCase {
  const char* name;
  std::map<std::string, std::map<std::string, std::string>> files;  // under bundle "s"
  std::string locale;
  std::string key;
  std::string expected;
};

TEST_F(MessageBundle, LocaleFallbackTable) {
  const std::map<std::string, std::string> k_default = {{"k", "default"}};
  // For bundle "s": first s_<locale>.xml, then the locale cut at its last dash again and again
  // (zh-Hant-TW → zh-Hant), then s.xml. A key missing from a locale file falls through to the
  // default. An empty or unmatched locale uses the default.
  const FallbackCase cases[] = {
      {"exact locale file", {{"s.xml", k_default}, {"s_pl-PL.xml", {{"k", "pl-PL"}}},
                             {"s_pl.xml", {{"k", "pl"}}}}, "pl-PL", "k", "pl-PL"},
      {"region file missing: language file", {{"s.xml", k_default}, {"s_pl.xml", {{"k", "pl"}}}},
       "pl-PL", "k", "pl"},
      {"no locale file: default", {{"s.xml", k_default}, {"s_pl.xml", {{"k", "pl"}}}}, "en-US",
       "k", "default"},
      {"empty locale: default", {{"s.xml", k_default}, {"s_pl.xml", {{"k", "pl"}}}}, "", "k",
       "default"},
      {"key missing in locale file", {{"s.xml", k_default}, {"s_pl.xml", {{"other", "x"}}}},
       "pl", "k", "default"},
      {"cut at each dash", {{"s.xml", k_default}, {"s_zh-Hant.xml", {{"k", "zh-Hant"}}}},
       "zh-Hant-TW", "k", "zh-Hant"},
      {"only a locale file", {{"s_pl.xml", {{"k", "pl"}}}}, "pl", "k", "pl"},
      {"no files at all", {}, "pl", "k", "<missing>"},
      {"UTF-8 survives", {{"s_pl.xml", {{"k", "Zażółć gęślą jaźń"}}}}, "pl", "k",
       "Zażółć gęślą jaźń"},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory is emptied and a new bundle is made for each case, so no file or cached text
    // carries over.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    for (const auto& [file, texts] : c.files) writeMessages(file, texts);
    WMessageResourceBundle bundle;
    bundle.use(path("s"));
    EXPECT_EQ(lookUp(bundle, c.locale, c.key), c.expected);
  }
}

TEST_F(MessageBundle, EarlierBundlesAreSearchedFirstEachWithItsOwnFallback) {
  writeMessages("a.xml", {{"shared", "a default"}});
  writeMessages("b_pl.xml", {{"shared", "b pl"}, {"only_b", "b pl only"}});
  WMessageResourceBundle bundle;
  bundle.use(path("a"));
  bundle.use(path("b"));

  // Bundle a comes first and its default file already has "shared", so b's pl file is never
  // consulted. Each bundle runs its whole fallback before the next one is tried.
  EXPECT_EQ(lookUp(bundle, "pl", "shared"), "a default");
  // Only when a has no file with the key at all does b's pl file answer.
  EXPECT_EQ(lookUp(bundle, "pl", "only_b"), "b pl only");
}

TEST_F(MessageBundle, UseReadsNothingAndALocaleChangeReadsTheOtherFile) {
  WMessageResourceBundle bundle;
  bundle.use(path("s"));
  // Written after use(): registering must not have read (or missed) the files.
  writeMessages("s.xml", {{"k", "default"}});
  writeMessages("s_pl.xml", {{"k", "pl"}});
  writeMessages("s_de.xml", {{"k", "de"}});

  // Files written after use() are found, so reading happens at lookup, and a locale change reads
  // that locale's file.
  EXPECT_EQ(lookUp(bundle, "pl", "k"), "pl");
  EXPECT_EQ(lookUp(bundle, "de", "k"), "de");
  EXPECT_EQ(lookUp(bundle, "fr", "k"), "default");
}

TEST_F(MessageBundle, FilesAreReadAgainAfterRefreshOrHibernateWhenNotKeptInMemory) {
  writeMessages("kept.xml", {{"kept", "old"}});
  writeMessages("lazy.xml", {{"lazy", "old"}});
  WMessageResourceBundle bundle;
  bundle.use(path("kept"));
  // false marks this bundle as not kept in memory; "kept", registered with the default, is kept.
  bundle.use(path("lazy"), false);
  ASSERT_EQ(lookUp(bundle, "", "kept"), "old");
  ASSERT_EQ(lookUp(bundle, "", "lazy"), "old");
  writeMessages("kept.xml", {{"kept", "new"}});
  writeMessages("lazy.xml", {{"lazy", "new"}});

  // Without hibernate(), the lazy bundle still returns what it read before the rewrite.
  EXPECT_EQ(lookUp(bundle, "", "lazy"), "old");  // within a request texts stay
  // hibernate() discards only the lazy bundle's texts: kept stays "old", while lazy rereads "new".
  bundle.hibernate();
  EXPECT_EQ(lookUp(bundle, "", "kept"), "old");
  EXPECT_EQ(lookUp(bundle, "", "lazy"), "new");

  // refresh() rereads the kept bundle as well.
  bundle.refresh();
  EXPECT_EQ(lookUp(bundle, "", "kept"), "new");
}

TEST_F(MessageBundle, MessageContentIsKeptAsMarkup) {
  writeMessages("s.xml", {{"rich", "Hello <b class=\"x\">{1}</b><br/>a &amp; b&nbsp;<div/>"},
                          {"cdata", "<![CDATA[1 < 2]]>"}});
  WMessageResourceBundle bundle;
  bundle.use(path("s"));

  // Attributes, entities and <br/> come back unchanged, the empty <div/> comes back as
  // <div></div>, and CDATA is unwrapped to its text.
  EXPECT_EQ(lookUp(bundle, "", "rich"),
            "Hello <b class=\"x\">{1}</b><br/>a &amp; b&nbsp;<div></div>");
  EXPECT_EQ(lookUp(bundle, "", "cdata"), "1 < 2");
}

TEST_F(MessageBundle, UnparsableFileIsLoggedAndWhatWasReadIsKept) {
  // The mismatched "</mess>" breaks parsing after message a, which stays available.
  write("s.xml",
        "<messages><message id=\"a\">A</message><message id=\"b\">B</mess></messages>");
  std::ostringstream logged;
  Wt::WLogger logger;
  logger.setStream(logged);
  // The read error is logged through the thread's session logger, so `logged` captures it.
  const Wt::core::SessionContext session(nullptr, nullptr, nullptr, "", logger);
  Wt::core::SessionContext::Scope scope(session);
  WMessageResourceBundle bundle;
  bundle.use(path("s"));

  EXPECT_EQ(lookUp(bundle, "", "a"), "A");
  EXPECT_NE(logged.str().find("[error] \"WMessageResourceBundle: Error reading " + path("s.xml") +
                              ": "),
            std::string::npos)
      << logged.str();
}

TEST_F(MessageBundle, TrResolvesLazilyThroughTheThreadsLocalization) {
  writeMessages("s.xml", {{"greet", "Hello {1}"}});
  writeMessages("s_pl.xml", {{"greet", "Cześć {1}"}});
  WMessageResourceBundle bundle;
  bundle.use(path("s"));
  Wt::WLocale locale("en");
  // The context holds a pointer to `locale`, so assigning to it later changes the locale that tr()
  // resolves with.
  const Wt::core::SessionContext session(nullptr, &bundle, &locale, "");
  Wt::core::SessionContext::Scope scope(session);

  Wt::WString greeting = Wt::WString::tr("greet").arg("Ala");
  EXPECT_EQ(greeting.toUTF8(), "Hello Ala");
  // refresh() is false while the locale is unchanged, and true after the switch to pl, which
  // reapplies the "Ala" argument.
  EXPECT_FALSE(greeting.refresh());
  locale = Wt::WLocale("pl");
  EXPECT_TRUE(greeting.refresh());
  EXPECT_EQ(greeting.toUTF8(), "Cześć Ala");
  EXPECT_EQ(Wt::WLocale::currentLocale().name(), "pl");
  EXPECT_EQ(Wt::WString::tr("nope").toUTF8(), "??nope??");
}

TEST(Localization, OutsideAnySessionKeysReadAsMissing) {
  // With no SessionContext on this thread, any key reads as missing and the current locale name is
  // empty.
  EXPECT_EQ(Wt::WString::tr("menu.home").toUTF8(), "??menu.home??");
  EXPECT_EQ(Wt::WLocale::currentLocale().name(), "");
}

}  // namespace
