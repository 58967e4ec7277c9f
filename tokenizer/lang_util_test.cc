/*
 * Tests the process-wide hooks that supply the word breaker, the language detector and the data
 * getter: their defaults, loading from a real shared library, and loading from a table of fake
 * symbols. Several tests observe the installed breaker indirectly, by tokenizing text that needs
 * segmentation and comparing the described tokens. The hooks are one shared object, so a test that
 * installs something would affect later ones if the fixture did not reset it.
 */
#include "tokenizer/lang_util.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/android/android_log.h"
#include "tokenizer/plain_tokenizer.h"
#include "tokenizer/tokenizer_test_util_internal.h"

namespace zud {
namespace {

// Puts the process's hooks back to their defaults after each test.
class LangUtilHooksTest : public ::testing::Test {
 protected:
  void TearDown() override { LangUtilHooks::Get().ResetToDefaults(); }
};

std::vector<std::string> Tokenize(const std::string& text) {
  PlainTokenizer tokenizer(text.data(), text.data() + text.size());
  return DescribeTokens(&tokenizer);
}

// Five code points of three bytes each, 15 bytes in all. The built-in breaker gives five words,
// the extension three.
const char kTokyoTower[] = "\xe6\x9d\xb1\xe4\xba\xac\xe3\x82\xbf\xe3\x83\xaf\xe3\x83\xbc";

TEST_F(LangUtilHooksTest, DefaultsUseTheBuiltInBreaker) {
  LangUtilHooks& hooks = LangUtilHooks::Get();
  EXPECT_EQ(hooks.word_breaker(), &BreakIntoWords);
  EXPECT_EQ(hooks.legacy_word_breaker(), nullptr);
  LanguageDetection detection;
  EXPECT_EQ(hooks.language_detector()("text", 4, &detection), kDefaultLanguage);
  EXPECT_EQ(detection.languages[2], kDefaultLanguage);
  EXPECT_EQ(detection.score, 1.0);
  // Starts out non-null, so the null check below proves that the default getter writes the
  // pointer.
  const void* data = &detection;
  EXPECT_EQ(hooks.data_getter()(&data), 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_STREQ(hooks.Name(), "Language and Locale Utilities");
  ASSERT_FALSE(ExtensionGetters().empty());
  EXPECT_EQ(&ExtensionGetters()[0](), &hooks);
  EXPECT_EQ(Tokenize(kTokyoTower).size(), 5u);
}

TEST_F(LangUtilHooksTest, LoadsTheExtensionLibrary) {
  // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails in
  // dlopen and not at the first hook call.
  void* handle = dlopen(ZUD_TEST_EXTENSION_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  // Emptied first, so that records left by earlier tests cannot fail the check after the load.
  platform::ClearAndroidLog();
  EXPECT_TRUE(LangUtilHooks::Get().Load(handle));
  EXPECT_TRUE(platform::AndroidLogRecords().empty());
  // The extension's breaker makes words of two code points.
  EXPECT_EQ(Tokenize(std::string("x ") + kTokyoTower),
            (std::vector<std::string>{"x/0", "\xe6\x9d\xb1\xe4\xba\xac/1",
                                      "\xe3\x82\xbf\xe3\x83\xaf/1", "\xe3\x83\xbc/1"}));
  EXPECT_EQ(LangUtilHooks::Get().language_detector()("x", 1, nullptr), 7);
  const void* data = nullptr;
  EXPECT_EQ(LangUtilHooks::Get().data_getter()(&data), 6u);
  // The installed hooks point into the library, so they must go before dlclose unmaps it. The
  // reset in TearDown would come too late.
  LangUtilHooks::Get().ResetToDefaults();
  dlclose(handle);
}

// A symbol source with a fixed table, standing in for a library with fewer entry points.
class FakeSymbols : public LangUtilHooks::SymbolSource {
 public:
  explicit FakeSymbols(std::map<std::string, void*> symbols) : symbols_(std::move(symbols)) {}
  void* Lookup(const char* name) override {
    auto it = symbols_.find(name);
    // Each lookup overwrites the error, so LastError describes the latest lookup only and is null
    // after a successful one.
    error_ = it == symbols_.end() ? "undefined symbol" : nullptr;
    return it == symbols_.end() ? nullptr : it->second;
  }
  const char* LastError() override { return error_; }

 private:
  std::map<std::string, void*> symbols_;
  const char* error_ = nullptr;
};

// Legacy breaker: one-byte pairs; the whole stretch is one word.
size_t WholeStretch(const char* text, size_t length, uint8_t** bounds) {
  *bounds = static_cast<uint8_t*>(std::malloc(2));
  (*bounds)[0] = 0;
  (*bounds)[1] = static_cast<uint8_t>(length);
  // One word needs one begin and end pair, here {0, 15} for kTokyoTower. One-byte entries can hold
  // offsets up to 255.
  return 1;
}

// A breaker whose words run past the stretch: must not be trusted.
size_t Overlong(const char* text, size_t length, uint32_t** bounds) {
  *bounds = static_cast<uint32_t*>(std::malloc(2 * sizeof(uint32_t)));
  (*bounds)[0] = 0;
  (*bounds)[1] = static_cast<uint32_t>(length + 100);
  // For a stretch of 6 bytes the pair is {0, 106}.
  return 1;
}

TEST_F(LangUtilHooksTest, LegacyBreakerAndMissingSymbolsAreLogged) {
  FakeSymbols source({{"PebraExtBreakIntoWords", reinterpret_cast<void*>(&WholeStretch)}});
  platform::ClearAndroidLog();
  // The load succeeds with only the legacy breaker present. The two records expected below name
  // the detector and the data getter, so the missing V2 breaker is not reported.
  EXPECT_TRUE(LangUtilHooks::Get().LoadFrom(&source));
  auto records = platform::AndroidLogRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].priority, 5);
  EXPECT_EQ(records[0].tag, "Pebra");
  EXPECT_EQ(records[0].text,
            "Error while loading LangUtil; unable to load LidraDetectLanguage: undefined symbol");
  EXPECT_EQ(records[1].text,
            "Error while loading LangUtil; unable to load GetLidraData: undefined symbol");
  EXPECT_EQ(Tokenize(kTokyoTower), (std::vector<std::string>{std::string(kTokyoTower) + "/1"}));
}

TEST_F(LangUtilHooksTest, BoundsPastTheStretchFallBackToTheBuiltInBreaker) {
  FakeSymbols source({{"PebraExtBreakIntoWordsV2", reinterpret_cast<void*>(&Overlong)}});
  LangUtilHooks::Get().LoadFrom(&source);
  // The literal is split before "a" because a hex escape takes in every hex digit that follows it.
  EXPECT_EQ(Tokenize("\xe6\x9d\xb1\xe4\xba\xac" "a"),
            (std::vector<std::string>{"\xe6\x9d\xb1/1", "\xe4\xba\xac/1", "a/0"}));
}

TEST(LangUtilHooksDeathTest, NullHandleIsFatal) {
  // The death runs in a child process, so this test needs no fixture to restore the hooks. The
  // pattern is searched in the child's standard error.
  EXPECT_DEATH(LangUtilHooks::Get().Load(nullptr), "so_handle");
}

}  // namespace
}  // namespace zud
