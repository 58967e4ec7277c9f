/*
 * Passes page locking to the system calls, turning their -1 result into the errno value that
 * callers compare.
 */
#include "strings/page_locker.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace zud {
namespace {

class Posix final : public PageLocker {
 public:
  int Lock(const void* address, size_t length) const override {
    return mlock(address, length) == 0 ? 0 : errno;
  }
  int Unlock(const void* address, size_t length) const override {
    return munlock(address, length) == 0 ? 0 : errno;
  }
  size_t PageSize() const override { return static_cast<size_t>(getpagesize()); }
};

}  // namespace

const PageLocker* PosixPageLocker() {
  // Initialized once even when threads race here, and never deleted, so late destructors can still
  // use it.
  static const Posix* const locker = new Posix;
  return locker;
}

}  // namespace zud
