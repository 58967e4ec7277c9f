// The word breakers behind segmentation and the hooks through which an optional extension
// library can replace them and supply a language detector.
//
// BreakIntoWords is the built-in breaker: every ideographic rune is a word of its own and every
// run of word runes a word. LangUtilHooks holds the process's breakers; its defaults stay in
// force until Load installs what an extension library exports:
//   "PebraExtBreakIntoWordsV2"    WordBreaker (else the legacy "PebraExtBreakIntoWords")
//   "PebraExtLidraDetectLanguage" LanguageDetector
//   "PebraExtGetLidraData"        DataGetter
// Bound arrays returned by breakers are allocated with malloc and released by the caller with
// free.
//
// Thread-safety: word breakers are called only under SegmentationMutex(), a recursive mutex;
// Load and ResetToDefaults take no lock and must not run while other threads segment.
#ifndef ZUD_TOKENIZER_LANG_UTIL_H_
#define ZUD_TOKENIZER_LANG_UTIL_H_

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zud {

// Cuts text[0, length) into words: returns the word count and, when `bounds` is not null, a new
// array of (skip, length) pairs in *bounds. Null text, length 0 or an invalid rune (logged)
// give 0 words.
size_t BreakIntoWords(const char* text, size_t length, uint32_t** bounds);

// The default language of the detector (unknown).
inline constexpr int32_t kDefaultLanguage = 26;

struct LanguageDetection {
  int32_t languages[3];  // the three most likely languages, best first
  int32_t percents[3];
  double score;
  int32_t flags;
};

class LangUtilHooks {
 public:
  // (text, length, out bounds) -> word count; 32-bit (skip, length) pairs.
  using WordBreaker = size_t (*)(const char* text, size_t length, uint32_t** bounds);
  // The same with one byte per number.
  using LegacyWordBreaker = size_t (*)(const char* text, size_t length, uint8_t** bounds);
  // Fills *result and returns the best language.
  using LanguageDetector = int32_t (*)(const char* text, size_t length, LanguageDetection* result);
  // Stores the model data pointer in *data and returns its size.
  using DataGetter = size_t (*)(const void** data);

  // Where Load finds the extension's entry points.
  class SymbolSource {
   public:
    virtual ~SymbolSource() = default;
    virtual void* Lookup(const char* name) = 0;
    // The loader's error text for the last failed lookup, or null.
    virtual const char* LastError() = 0;
  };

  // The process's hooks, created on first use (the library's load makes that use) and
  // destroyed at process exit with the list of extension getters.
  static LangUtilHooks& Get();

  LangUtilHooks();
  virtual ~LangUtilHooks() = default;
  LangUtilHooks(const LangUtilHooks&) = delete;
  LangUtilHooks& operator=(const LangUtilHooks&) = delete;

  // Installs the entry points that the library `handle` (from dlopen; null is a fatal check)
  // exports, looked up with dlsym. Missing ones are logged as warnings and keep their hooks.
  // Always true.
  virtual bool Load(void* handle);
  // The same over any symbol source.
  bool LoadFrom(SymbolSource* source);
  virtual void ResetToDefaults();
  virtual const char* Name() const { return "Language and Locale Utilities"; }

  WordBreaker word_breaker() const { return word_breaker_; }
  LegacyWordBreaker legacy_word_breaker() const { return legacy_word_breaker_; }
  LanguageDetector language_detector() const { return language_detector_; }
  int32_t default_language() const { return default_language_; }
  DataGetter data_getter() const { return data_getter_; }

 private:
  WordBreaker word_breaker_;
  LegacyWordBreaker legacy_word_breaker_;
  LanguageDetector language_detector_;
  int32_t default_language_ = kDefaultLanguage;
  DataGetter data_getter_;
};

// The process-wide list of extension getters; the hooks register theirs when created.
using ExtensionGetter = LangUtilHooks& (*)();
const std::vector<ExtensionGetter>& ExtensionGetters();

// A POSIX recursive mutex; failing calls are fatal.
class RecursiveMutex {
 public:
  RecursiveMutex();
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;
  void Lock();
  void Unlock();

 private:
  pthread_mutex_t mutex_;
};

class RecursiveMutexLock {
 public:
  explicit RecursiveMutexLock(RecursiveMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~RecursiveMutexLock() { mutex_.Unlock(); }
  RecursiveMutexLock(const RecursiveMutexLock&) = delete;
  RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

 private:
  RecursiveMutex& mutex_;
};

// Guards every call of a word breaker. Created on first use (the library's load makes that use)
// and destroyed at process exit.
RecursiveMutex& SegmentationMutex();

}  // namespace zud

#endif  // ZUD_TOKENIZER_LANG_UTIL_H_
