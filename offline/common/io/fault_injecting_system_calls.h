// Test helper: a SystemCalls that forwards to the C library but fails chosen calls, counts
// every call, and can install itself in a holder for the length of a scope.
//
//   FaultInjectingSystemCalls fake;
//   fake.Fail(SysCall::kFsync, EIO);          // the next fsync fails with EIO
//   fake.Fail(SysCall::kWrite, EINTR, 3);     // the next three writes are interrupted
//   FaultInjectingSystemCalls::Installed installed(&fake, SystemCalls::Default());
//
// Not thread-safe; one test at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_FAULT_INJECTING_SYSTEM_CALLS_H_
#define ZUD_OFFLINE_COMMON_IO_FAULT_INJECTING_SYSTEM_CALLS_H_

#include <array>
#include <memory>

#include "offline/common/io/system_calls.h"

namespace zud {

enum class SysCall {
  kOpen, kMkstemp, kReadahead, kPread, kWrite, kLseek, kFsync, kSyncfs, kSync, kClose,
  kFstat, kStat, kRename, kUnlink, kRmdir, kMkdir, kAccess, kLstat, kOpendir, kReaddir,
  kClosedir, kFtruncate, kFcntl, kCount
};

class FaultInjectingSystemCalls : public SystemCalls {
 public:
  FaultInjectingSystemCalls();

  // The next `times` calls of `call` fail with `error` without reaching the C library, after
  // `skip` calls have passed through.
  void Fail(SysCall call, int error, int times = 1, int skip = 0);
  // Every later call of `call` fails with `error`.
  void FailAlways(SysCall call, int error) { Fail(call, error, kForever); }
  // Writes and preads move at most `limit` bytes per call (short transfers).
  void LimitTransfer(size_t limit) { transfer_limit_ = limit; }
  // Calls of `call` made so far, failed ones included.
  int count(SysCall call) const { return plans_[Index(call)].calls; }

  // Points `holder` at `calls` and restores the previous instance when destroyed.
  class Installed {
   public:
    Installed(SystemCalls* calls, Holder* holder) : holder_(holder), previous_(holder->calls) {
      holder->calls = calls;
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    ~Installed() { holder_->calls = previous_; }

   private:
    Holder* holder_;
    SystemCalls* previous_;
  };

  int open(const char* path, int flags) override;
  int mkstemp(char* path_template) override;
  int readahead(int fd, int64_t offset, size_t count) override;
  ssize_t pread(int fd, void* buf, size_t n, int64_t offset) override;
  ssize_t write(int fd, const void* buf, size_t n) override;
  int64_t lseek(int fd, int64_t offset, int whence) override;
  int fsync(int fd) override;
  int syncfs(int fd) override;
  void sync() override;
  int close(int fd) override;
  int fstat(int fd, struct stat* st) override;
  int fcntl(int fd, int cmd, int arg) override;
  int stat(const char* path, struct stat* st) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int rmdir(const char* path) override;
  int mkdir(const char* path, mode_t mode) override;
  int access(const char* path, int mode) override;
  int lstat(const char* path, struct stat* st) override;
  int ftruncate(int fd, int64_t length) override;
  DIR* opendir(const char* path) override;
  // An injected failure returns null with the planned errno, as a failed read of the
  // directory does.
  struct dirent* readdir(DIR* dir) override;
  int closedir(DIR* dir) override;

 private:
  static constexpr int kForever = -1;
  struct Plan {
    int calls = 0;
    int skip = 0;
    int failures = 0;
    int error = 0;
  };
  static size_t Index(SysCall call) { return static_cast<size_t>(call); }
  // Counts the call; true (with errno set) when it must fail.
  bool Injected(SysCall call);

  std::unique_ptr<SystemCalls> real_;
  std::array<Plan, static_cast<size_t>(SysCall::kCount)> plans_;
  size_t transfer_limit_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_FAULT_INJECTING_SYSTEM_CALLS_H_
