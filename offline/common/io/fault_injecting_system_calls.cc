/*
 * Sits between code under test and the real system calls, with one plan per kind of call that says
 * how many calls to let through, how many to fail and with which errno. Each wrapper except sync
 * asks Injected first and forwards to real_ only when it answers false. Arm a plan with Fail
 * before the calls it should hit; call counts run on across plans.
 */
#include "offline/common/io/fault_injecting_system_calls.h"

#include <algorithm>
#include <cerrno>

namespace zud {

FaultInjectingSystemCalls::FaultInjectingSystemCalls() : real_(NewDefaultInstance()) {}

// Replaces what was left of the former plan for this call but keeps its call count. With `times` 0
// the call is disarmed.
void FaultInjectingSystemCalls::Fail(SysCall call, int error, int times, int skip) {
  Plan& plan = plans_[Index(call)];
  plan.skip = skip;
  plan.failures = times;
  plan.error = error;
}

// Counts first, so injected failures show up in count() too. After Fail(kWrite, EINTR, 2, 1), the
// first write passes, the second and third fail, and the fourth passes.
bool FaultInjectingSystemCalls::Injected(SysCall call) {
  Plan& plan = plans_[Index(call)];
  ++plan.calls;
  if (plan.failures == 0) return false;
  if (plan.skip > 0) {
    --plan.skip;
    return false;
  }
  // A negative count (kForever) is left as it is, so it never runs down to the 0 that means
  // disarmed.
  if (plan.failures > 0) --plan.failures;
  errno = plan.error;
  return true;
}

int FaultInjectingSystemCalls::open(const char* path, int flags) {
  return Injected(SysCall::kOpen) ? -1 : real_->open(path, flags);
}
int FaultInjectingSystemCalls::mkstemp(char* path_template) {
  return Injected(SysCall::kMkstemp) ? -1 : real_->mkstemp(path_template);
}
int FaultInjectingSystemCalls::readahead(int fd, int64_t offset, size_t count) {
  return Injected(SysCall::kReadahead) ? -1 : real_->readahead(fd, offset, count);
}
ssize_t FaultInjectingSystemCalls::pread(int fd, void* buf, size_t n, int64_t offset) {
  if (Injected(SysCall::kPread)) return -1;
  // Clamping the request yields a genuine short transfer: with a limit of 3, a pread of 10 bytes
  // asks for 3, and the caller has to loop for the rest. A limit of 0 means no clamping.
  if (transfer_limit_ > 0) n = std::min(n, transfer_limit_);
  return real_->pread(fd, buf, n, offset);
}
ssize_t FaultInjectingSystemCalls::write(int fd, const void* buf, size_t n) {
  if (Injected(SysCall::kWrite)) return -1;
  if (transfer_limit_ > 0) n = std::min(n, transfer_limit_);
  return real_->write(fd, buf, n);
}
int64_t FaultInjectingSystemCalls::lseek(int fd, int64_t offset, int whence) {
  return Injected(SysCall::kLseek) ? -1 : real_->lseek(fd, offset, whence);
}
int FaultInjectingSystemCalls::fsync(int fd) {
  return Injected(SysCall::kFsync) ? -1 : real_->fsync(fd);
}
int FaultInjectingSystemCalls::syncfs(int fd) {
  return Injected(SysCall::kSyncfs) ? -1 : real_->syncfs(fd);
}
void FaultInjectingSystemCalls::sync() {
  // sync returns nothing, so there is no failure to report; the call is counted and always
  // forwarded.
  ++plans_[Index(SysCall::kSync)].calls;
  real_->sync();
}
int FaultInjectingSystemCalls::close(int fd) {
  // A failed close still releases the descriptor, as on Linux.
  if (Injected(SysCall::kClose)) {
    // The real close may change errno, so the injected value is saved and put back for the caller.
    const int error = errno;
    real_->close(fd);
    errno = error;
    return -1;
  }
  return real_->close(fd);
}
int FaultInjectingSystemCalls::fstat(int fd, struct stat* st) {
  return Injected(SysCall::kFstat) ? -1 : real_->fstat(fd, st);
}
int FaultInjectingSystemCalls::fcntl(int fd, int cmd, int arg) {
  return Injected(SysCall::kFcntl) ? -1 : real_->fcntl(fd, cmd, arg);
}
int FaultInjectingSystemCalls::stat(const char* path, struct stat* st) {
  return Injected(SysCall::kStat) ? -1 : real_->stat(path, st);
}
int FaultInjectingSystemCalls::rename(const char* from, const char* to) {
  return Injected(SysCall::kRename) ? -1 : real_->rename(from, to);
}
int FaultInjectingSystemCalls::unlink(const char* path) {
  return Injected(SysCall::kUnlink) ? -1 : real_->unlink(path);
}
int FaultInjectingSystemCalls::rmdir(const char* path) {
  return Injected(SysCall::kRmdir) ? -1 : real_->rmdir(path);
}
int FaultInjectingSystemCalls::mkdir(const char* path, mode_t mode) {
  return Injected(SysCall::kMkdir) ? -1 : real_->mkdir(path, mode);
}
int FaultInjectingSystemCalls::access(const char* path, int mode) {
  return Injected(SysCall::kAccess) ? -1 : real_->access(path, mode);
}
int FaultInjectingSystemCalls::lstat(const char* path, struct stat* st) {
  return Injected(SysCall::kLstat) ? -1 : real_->lstat(path, st);
}

int FaultInjectingSystemCalls::ftruncate(int fd, int64_t length) {
  return Injected(SysCall::kFtruncate) ? -1 : real_->ftruncate(fd, length);
}

DIR* FaultInjectingSystemCalls::opendir(const char* path) {
  return Injected(SysCall::kOpendir) ? nullptr : real_->opendir(path);
}

struct dirent* FaultInjectingSystemCalls::readdir(DIR* dir) {
  // Null also marks the end of the directory, so a caller can tell an injected failure only by
  // errno, which Injected has just set.
  return Injected(SysCall::kReaddir) ? nullptr : real_->readdir(dir);
}

int FaultInjectingSystemCalls::closedir(DIR* dir) {
  if (!Injected(SysCall::kClosedir)) return real_->closedir(dir);
  // The stream is released all the same, as the C library does when close fails.
  const int saved = errno;
  real_->closedir(dir);
  errno = saved;
  return -1;
}

}  // namespace zud
