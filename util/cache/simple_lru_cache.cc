/*
 * Holds the parts of the cache template that do not depend on its key and value types: the fatal
 * checks and the text line for one entry. The template names a failed check by its CheckSite;
 * SiteOf turns that into a line number and message, and FailCheck logs them as fatal.
 */
#include "util/cache/simple_lru_cache.h"

#include "base/logging.h"
#include "strings/stringprintf.h"

namespace zud {
namespace lru_internal {
namespace {

// The cache's records name the file and lines of the cache template, as the system logs them.
constexpr char kLogFile[] = ".//util/cache/simple-lru-cache.h";

// The line is the one to be logged along with kLogFile, not a position in this source.
struct Site {
  int line;
  const char* text;
};

Site SiteOf(CheckSite site) {
  switch (site) {
    case CheckSite::kDeferredReleasePinned:
      return {721, "Check failed: e->pin > 0 "};
    case CheckSite::kReleaseSameValue:
      return {748, "Check failed: e->value == value "};
    case CheckSite::kReleasePinned:
      return {749, "Check failed: e->pin > 0 "};
    case CheckSite::kDiscardUnpinned:
      return {511, "Check failed: e->pin == 0 "};
    case CheckSite::kEvictInTable:
      return {889, "Check failed: iter != table_.end() "};
    case CheckSite::kEvictSameEntry:
      return {890, "Check failed: iter->second == e "};
    case CheckSite::kExpireUnpinned:
      return {933, "Check failed: e->pin == 0 || !lru_ "};
    case CheckSite::kClearNoDeferred:
      return {675, "Check failed: defer_.empty() Not all entries have been released."};
    case CheckSite::kDestroyEmptyTable:
      return {255, "Check failed: table_.size() == 0 Need to call Clear() before destructing"};
    case CheckSite::kDestroyEmptyDefer:
      return {256, "Check failed: defer_.size() == 0 Need to call Clear() before destructing"};
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return {0, "Check failed: unknown site "};
}

}  // namespace

// Declared [[noreturn]], so it relies on the FATAL record ending the process; callers go on as if
// the check held.
void FailCheck(CheckSite site) {
  const Site s = SiteOf(site);
  LOG_AT(kLogFile, s.line, FATAL) << s.text;
  __builtin_unreachable();
}

// Kept apart from FailCheck because its message also carries the released pointer.
void FailReleaseNotCached(const void* value) {
  LOG_AT(kLogFile, 744, FATAL) << "Check failed: iter != table_.end() "
                               << ": Tried to release an element not in the cache: " << value;
  __builtin_unreachable();
}

void AppendEntryLine(const void* value, int32_t pin, bool deferred, std::string* out) {
  StringAppendF(out, "0x%p: pin: %d, is_deferred: %d\n", value, pin, deferred ? 1 : 0);
}

}  // namespace lru_internal
}  // namespace zud
