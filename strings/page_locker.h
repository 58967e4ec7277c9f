// PageLocker: the platform calls that lock pages into memory (mlock, munlock, getpagesize),
// behind an interface so that tests can make them fail.
//
// Thread-safe: implementations hold no mutable state.
#ifndef ZUD_STRINGS_PAGE_LOCKER_H_
#define ZUD_STRINGS_PAGE_LOCKER_H_

#include <cstddef>

namespace zud {

class PageLocker {
 public:
  virtual ~PageLocker() = default;
  // Each returns 0 on success, else the errno value of the failure.
  virtual int Lock(const void* address, size_t length) const = 0;
  virtual int Unlock(const void* address, size_t length) const = 0;
  virtual size_t PageSize() const = 0;
};

// The process's own mlock, munlock and getpagesize. Never destroyed.
const PageLocker* PosixPageLocker();

}  // namespace zud

#endif  // ZUD_STRINGS_PAGE_LOCKER_H_
