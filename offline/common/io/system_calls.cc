/*
 * Forwards the file operations of the SystemCalls interface to the C library or straight to the
 * kernel, and builds the shared holder that Default returns. The forwarding object keeps no state,
 * so one instance can serve every user of the holder. The holder is made on the first call of
 * Default, and later calls return the same pointer.
 */
#include "offline/common/io/system_calls.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "base/port/once.h"

namespace zud {
namespace {

class PosixSystemCalls : public SystemCalls {
 public:
  // The mode counts only when flags make open create a file, and the umask can still take bits
  // away from it.
  int open(const char* path, int flags) override { return ::open(path, flags, 0600); }
  int mkstemp(char* path_template) override { return ::mkstemp(path_template); }
  int readahead(int fd, int64_t offset, size_t count) override {
    return static_cast<int>(::syscall(SYS_readahead, fd, offset, count));
  }
  ssize_t pread(int fd, void* buf, size_t n, int64_t offset) override {
    return ::pread(fd, buf, n, offset);
  }
  ssize_t write(int fd, const void* buf, size_t n) override { return ::write(fd, buf, n); }
  int64_t lseek(int fd, int64_t offset, int whence) override {
    return ::lseek(fd, offset, whence);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  // syscall itself turns a kernel error into -1 with errno set, so the result reads like that of a
  // C library wrapper.
  int syncfs(int fd) override { return static_cast<int>(::syscall(SYS_syncfs, fd)); }
  void sync() override { ::sync(); }
  int close(int fd) override { return ::close(fd); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int fcntl(int fd, int cmd, int arg) override { return ::fcntl(fd, cmd, arg); }
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int rename(const char* from, const char* to) override { return ::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  int rmdir(const char* path) override { return ::rmdir(path); }
  int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
  int access(const char* path, int mode) override { return ::access(path, mode); }
  int lstat(const char* path, struct stat* st) override { return ::lstat(path, st); }
  int ftruncate(int fd, int64_t length) override { return ::ftruncate(fd, length); }
  DIR* opendir(const char* path) override { return ::opendir(path); }
  struct dirent* readdir(DIR* dir) override { return ::readdir(dir); }
  int closedir(DIR* dir) override { return ::closedir(dir); }
};

OnceWord default_once;
SystemCalls::Holder* default_holder;

// Nothing here frees these two objects, so the holder can still be used while static objects are
// being destroyed.
void InitDefaultHolder() { default_holder = new SystemCalls::Holder{new PosixSystemCalls}; }

}  // namespace

SystemCalls::Holder* SystemCalls::Default() {
  OnceInit(&default_once, &InitDefaultHolder);
  return default_holder;
}

// Each call allocates another object and keeps no pointer to it, so freeing it is up to the
// caller.
SystemCalls* SystemCalls::NewDefaultInstance() { return new PosixSystemCalls; }

}  // namespace zud
