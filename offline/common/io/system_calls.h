// SystemCalls: the replaceable interface over the POSIX file calls that every store of the
// library goes through, and the process-wide holder that points at the instance in use.
//
// The default instance forwards each call to the C library and returns its result unchanged
// (-1 with errno set on failure); it is stateless. Tests point a holder at a fake that fails
// chosen calls (EINTR, ENOSYS, a full disk...). Callers keep the holder and read the instance
// through it at every call, so replacing the pointed-to instance redirects every user at
// once. Replacing it while other threads make calls is not synchronised.
#ifndef ZUD_OFFLINE_COMMON_IO_SYSTEM_CALLS_H_
#define ZUD_OFFLINE_COMMON_IO_SYSTEM_CALLS_H_

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace zud {

class SystemCalls {
 public:
  // One indirection to the instance in use.
  struct Holder {
    SystemCalls* calls;
  };

  // The process-wide holder, created on first use under a one-time guard with a default
  // instance; never deleted.
  static Holder* Default();

  // A new instance that forwards to the C library.
  static SystemCalls* NewDefaultInstance();

  virtual ~SystemCalls() = default;

  // Always passes the creation mode 0600.
  virtual int open(const char* path, int flags) = 0;
  virtual int mkstemp(char* path_template) = 0;
  // The raw readahead system call.
  virtual int readahead(int fd, int64_t offset, size_t count) = 0;
  virtual ssize_t pread(int fd, void* buf, size_t n, int64_t offset) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n) = 0;
  virtual int64_t lseek(int fd, int64_t offset, int whence) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, int64_t length) = 0;
  // The raw syncfs system call; kernels without it fail with ENOSYS.
  virtual int syncfs(int fd) = 0;
  virtual void sync() = 0;
  virtual int close(int fd) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // fcntl with an int argument (F_GETFL, F_SETFL); the opener of files to read clears
  // O_NONBLOCK with it.
  virtual int fcntl(int fd, int cmd, int arg) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int rmdir(const char* path) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  virtual int access(const char* path, int mode) = 0;
  // Like stat, but describes a symbolic link itself; recursive deletion uses it so that it
  // never follows a link out of the tree it deletes.
  virtual int lstat(const char* path, struct stat* st) = 0;
  // Directory scans of the stores' clean-up: readdir returns null with errno 0 at the end of
  // the directory and null with errno set on failure.
  virtual DIR* opendir(const char* path) = 0;
  virtual struct dirent* readdir(DIR* dir) = 0;
  virtual int closedir(DIR* dir) = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_SYSTEM_CALLS_H_
