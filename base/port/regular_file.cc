#include "base/port/regular_file.h"

#include <unistd.h>

#include "base/port/retry_interrupted.h"

namespace zud {
namespace {

struct PosixCalls {
  int open(const char* path, int flags) {
    return RetryInterrupted([&] { return ::open(path, flags); });
  }
  int fstat(int fd, struct stat* st) {
    return RetryInterrupted([&] { return ::fstat(fd, st); });
  }
  int fcntl(int fd, int cmd, int arg) { return ::fcntl(fd, cmd, arg); }
  // Never repeated: the descriptor is gone after an interrupted close on Linux.
  int close(int fd) { return ::close(fd); }
};

}  // namespace

int OpenRegularFile(const char* path) {
  PosixCalls calls;
  return OpenRegularFileWith(calls, path);
}

ssize_t ReadRetrying(int fd, void* buffer, size_t n) {
  return RetryInterrupted([&] { return ::read(fd, buffer, n); });
}

}  // namespace zud
