/*
 * Holds the built-in word breaker, placeholder language functions, and the table of function
 * pointers through which an extension replaces them. The table starts with the built-ins; Load
 * wraps a dlopen handle as a symbol source and passes it to LoadFrom, which overwrites just the
 * pointers whose symbols were found. The shared hooks, getter list and segmentation mutex are
 * function-local statics, created on first use.
 */
#include "tokenizer/lang_util.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "tokenizer/char_classes.h"
#include "tokenizer/pebra_log.h"
#include "util/utf8/utf8.h"

namespace zud {
namespace {

constexpr char kCheckFile[] = "pebra/jni/core/lang-util.cc";

// Never looks at the text: it reports the default language at 100 percent in all three slots, and
// result may be null.
int32_t DefaultDetector(const char* text, size_t length, LanguageDetection* result) {
  if (result != nullptr) {
    std::memset(result, 0, sizeof(*result));
    for (int i = 0; i < 3; ++i) {
      result->languages[i] = kDefaultLanguage;
      result->percents[i] = 100;
    }
    result->score = 1.0;
  }
  return kDefaultLanguage;
}

size_t DefaultDataGetter(const void** data) {
  if (data != nullptr) *data = nullptr;
  return 0;
}

class DlSymbolSource : public LangUtilHooks::SymbolSource {
 public:
  explicit DlSymbolSource(void* handle) : handle_(handle) {}
  void* Lookup(const char* name) override {
    dlerror();  // clear a stale error
    return dlsym(handle_, name);
  }
  const char* LastError() override { return dlerror(); }

 private:
  // Borrowed and not closed here. Pointers installed from it stay usable only while the library
  // remains loaded.
  void* handle_;
};

// Looks a role's symbol up, logging a warning when it is missing.
void* LookupVerified(LangUtilHooks::SymbolSource* source, const char* symbol, const char* role) {
  void* found = source->Lookup(symbol);
  if (found == nullptr) {
    // Fetched once and kept, because dlerror clears its message when read and the text is needed
    // twice below.
    const char* error = source->LastError();
    PebraLog(kPebraWarning, nullptr, "Error while loading %s; unable to load %s%s%s", "LangUtil",
             role, error != nullptr ? ": " : "", error != nullptr ? error : "");
  }
  return found;
}

std::vector<ExtensionGetter>& MutableExtensionGetters() {
  static std::vector<ExtensionGetter> getters;
  return getters;
}

enum class RuneClass { kIdeographic, kWord, kOther };

RuneClass ClassOf(char32 r) {
  // Tested first because the classes overlap: U+4E00 is also in the word set, and as kWord it
  // would merge with its neighbours.
  if (IsCjkRune(r)) return RuneClass::kIdeographic;
  return IsInWordSet(r) ? RuneClass::kWord : RuneClass::kOther;
}

}  // namespace

// Collects the pairs in a vector first, as their number is known only at the end. "ab, cd" gives
// (0, 2) and (2, 2) and returns 2. *bounds is written only when at least one word was found and
// the allocation succeeded.
size_t BreakIntoWords(const char* text, size_t length, uint32_t** bounds) {
  if (text == nullptr || length == 0) return 0;
  std::vector<uint32_t> pairs;
  size_t previous_end = 0;
  size_t segment_start = 0;
  bool segment_is_word = false;
  RuneClass segment_class = RuneClass::kOther;
  // A segment that is not a word leaves previous_end alone, so its bytes become part of the next
  // word's skip. Bytes after the last word are not reported.
  auto close_segment = [&](size_t end) {
    if (segment_is_word) {
      pairs.push_back(static_cast<uint32_t>(segment_start - previous_end));
      pairs.push_back(static_cast<uint32_t>(end - segment_start));
      previous_end = end;
    }
  };
  for (size_t pos = 0; pos < length;) {
    char32 r;
    int n = Utf8DecodeRune(&r, text + pos, length - pos);
    if (r == kReplacementChar) {
      PebraLog(kPebraError, nullptr, "Error getting next rune: %.*s",
               static_cast<int>(length - pos), text + pos);
      return 0;
    }
    RuneClass cls = ClassOf(r);
    // An ideograph opens a new segment even after another ideograph, which makes each one a
    // separate word; other runes do so only when the class changes.
    if (pos == 0 || cls == RuneClass::kIdeographic || cls != segment_class) {
      if (pos > 0) close_segment(pos);
      segment_start = pos;
      segment_class = cls;
      segment_is_word = cls != RuneClass::kOther || (r < 0x80 && (IsAsciiLetter(r) || (r >= '0' && r <= '9')));
    }
    pos += static_cast<size_t>(n);
  }
  // The loop closes a segment only when the next one starts, so the last is closed here.
  close_segment(length);
  size_t word_count = pairs.size() / 2;
  if (bounds != nullptr && word_count > 0) {
    auto* out = static_cast<uint32_t*>(std::malloc(pairs.size() * sizeof(uint32_t)));
    if (out == nullptr) {
      PebraLog(kPebraError, nullptr, "Unable to allocate bounds array, size: %zu", pairs.size());
      return 0;
    }
    PEBRA_CHECK(kCheckFile, word_count * 2 == pairs.size());
    std::memcpy(out, pairs.data(), pairs.size() * sizeof(uint32_t));
    *bounds = out;
  }
  return word_count;
}

LangUtilHooks& LangUtilHooks::Get() {
  // Static storage: destroyed at exit in the reverse order of creation, after the getter list
  // that is created while the hooks are registered.
  static LangUtilHooks hooks;
  // The comma expression yields true, so this static's initializer runs push_back exactly once,
  // even when several threads make the first call.
  static const bool registered = (MutableExtensionGetters().push_back(&LangUtilHooks::Get), true);
  (void)registered;
  return hooks;
}

// In a constructor the virtual call runs this class's version, even when a derived object is being
// built.
LangUtilHooks::LangUtilHooks() { ResetToDefaults(); }

void LangUtilHooks::ResetToDefaults() {
  word_breaker_ = &BreakIntoWords;
  legacy_word_breaker_ = nullptr;
  language_detector_ = &DefaultDetector;
  data_getter_ = &DefaultDataGetter;
}

bool LangUtilHooks::Load(void* so_handle) {
  PEBRA_CHECK(kCheckFile, so_handle);
  DlSymbolSource source(so_handle);
  return LoadFrom(&source);
}

bool LangUtilHooks::LoadFrom(SymbolSource* source) {
  void* breaker = source->Lookup("PebraExtBreakIntoWordsV2");
  void* legacy = nullptr;
  // The legacy symbol is looked up only without V2, so a missing V2 alone logs nothing. Installing
  // the legacy breaker does not clear word_breaker_, so both can be set.
  if (breaker == nullptr) legacy = LookupVerified(source, "PebraExtBreakIntoWords", "BreakIntoWords");
  void* detector = LookupVerified(source, "PebraExtLidraDetectLanguage", "LidraDetectLanguage");
  void* data = LookupVerified(source, "PebraExtGetLidraData", "GetLidraData");
  // Only found symbols overwrite their hooks, so a second load adds to the first unless
  // ResetToDefaults runs in between.
  if (breaker != nullptr) word_breaker_ = reinterpret_cast<WordBreaker>(breaker);
  if (legacy != nullptr) legacy_word_breaker_ = reinterpret_cast<LegacyWordBreaker>(legacy);
  if (detector != nullptr) language_detector_ = reinterpret_cast<LanguageDetector>(detector);
  if (data != nullptr) data_getter_ = reinterpret_cast<DataGetter>(data);
  return true;
}

const std::vector<ExtensionGetter>& ExtensionGetters() {
  // Creates the hooks, and with them their list entry, so the list is not empty on a first call.
  LangUtilHooks::Get();
  return MutableExtensionGetters();
}

RecursiveMutex::RecursiveMutex() {
  pthread_mutexattr_t attr;
  PEBRA_CHECK(kCheckFile, pthread_mutexattr_init(&attr) == 0);
  // Lets the thread that holds the mutex lock it again; each Lock then needs its own Unlock.
  PEBRA_CHECK(kCheckFile, pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0);
  PEBRA_CHECK(kCheckFile, pthread_mutex_init(&mutex_, &attr) == 0);
  // The attributes matter only during pthread_mutex_init, so destroying them leaves the mutex
  // unaffected.
  pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&mutex_); }

void RecursiveMutex::Lock() { PEBRA_CHECK(kCheckFile, pthread_mutex_lock(&mutex_) == 0); }

void RecursiveMutex::Unlock() { PEBRA_CHECK(kCheckFile, pthread_mutex_unlock(&mutex_) == 0); }

RecursiveMutex& SegmentationMutex() {
  static RecursiveMutex mutex;
  return mutex;
}

}  // namespace zud
