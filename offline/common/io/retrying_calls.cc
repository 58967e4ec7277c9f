/*
 * Passes file operations to holder->calls, mostly as lambdas given to RetryInterrupted, so each
 * lambda must be fit to run more than once. WriteFully and PreadFully add a loop on top, since a
 * call that succeeds may still move fewer bytes than asked. Close, and the fcntl used while
 * opening, go straight through without a retry.
 */
#include "offline/common/io/retrying_calls.h"

#include <cerrno>
#include <string>

#include "base/port/regular_file.h"
#include "base/port/retry_interrupted.h"

namespace zud {

// No creation mode is passed here; holder->calls->open settles it.
int OpenRetrying(SystemCalls::Holder* holder, const char* path, int flags) {
  return RetryInterrupted([&] { return holder->calls->open(path, flags); });
}

int OpenFileForReading(SystemCalls::Holder* holder, const char* path) {
  // Adapter that offers the holder's calls to OpenRegularFileWith as members. Its open and fstat
  // retry; its fcntl and close run once.
  struct HolderCalls {
    SystemCalls::Holder* holder;
    int open(const char* p, int flags) { return OpenRetrying(holder, p, flags); }
    int fstat(int fd, struct stat* st) {
      return RetryInterrupted([&] { return holder->calls->fstat(fd, st); });
    }
    int fcntl(int fd, int cmd, int arg) { return holder->calls->fcntl(fd, cmd, arg); }
    int close(int fd) { return CloseFile(holder, fd); }
  } calls{holder};
  return OpenRegularFileWith(calls, path);
}

int64_t LseekRetrying(SystemCalls::Holder* holder, int fd, int64_t offset, int whence) {
  return RetryInterrupted([&] { return holder->calls->lseek(fd, offset, whence); });
}

int64_t WriteFully(SystemCalls::Holder* holder, int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  size_t left = n;
  // Each pass continues after the bytes already accepted: for n = 10, a write of 4 leaves 6 to go.
  // With n = 0 no call is made and 0 is returned. After -1, earlier passes may already have
  // written part of the data.
  while (left > 0) {
    ssize_t written = RetryInterrupted([&] { return holder->calls->write(fd, p, left); });
    if (written < 0) return -1;
    p += written;
    left -= static_cast<size_t>(written);
  }
  return static_cast<int64_t>(n);
}

int64_t PreadFully(SystemCalls::Holder* holder, int fd, void* buf, size_t n, int64_t offset) {
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    // With n = 100 at offset 50 of a 120-byte file, the first read can give 70 bytes; the next, at
    // offset 120, gives 0, and 70 is returned. A result from 0 to n - 1 thus means end of file,
    // not an error.
    ssize_t got = RetryInterrupted([&] {
      return holder->calls->pread(fd, p + done, n - done, offset + static_cast<int64_t>(done));
    });
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t GetFileLength(SystemCalls::Holder* holder, int fd) {
  struct stat st;
  if (RetryInterrupted([&] { return holder->calls->fstat(fd, &st); }) != 0) return -1;
  return st.st_size;
}

int StatRetrying(SystemCalls::Holder* holder, const char* path, struct stat* st) {
  return RetryInterrupted([&] { return holder->calls->stat(path, st); });
}

int LstatRetrying(SystemCalls::Holder* holder, const char* path, struct stat* st) {
  return RetryInterrupted([&] { return holder->calls->lstat(path, st); });
}

int RenameRetrying(SystemCalls::Holder* holder, const char* from, const char* to) {
  return RetryInterrupted([&] { return holder->calls->rename(from, to); });
}

int UnlinkRetrying(SystemCalls::Holder* holder, const char* path) {
  return RetryInterrupted([&] { return holder->calls->unlink(path); });
}

int RmdirRetrying(SystemCalls::Holder* holder, const char* path) {
  return RetryInterrupted([&] { return holder->calls->rmdir(path); });
}

int MkdirRetrying(SystemCalls::Holder* holder, const char* path, mode_t mode) {
  return RetryInterrupted([&] { return holder->calls->mkdir(path, mode); });
}

int AccessRetrying(SystemCalls::Holder* holder, const char* path, int mode) {
  return RetryInterrupted([&] { return holder->calls->access(path, mode); });
}

int FsyncRetrying(SystemCalls::Holder* holder, int fd) {
  return RetryInterrupted([&] { return holder->calls->fsync(fd); });
}

int SyncfsRetrying(SystemCalls::Holder* holder, int fd) {
  return RetryInterrupted([&] { return holder->calls->syncfs(fd); });
}

int MkstempRetrying(SystemCalls::Holder* holder, char* path_template) {
  // An interrupted attempt may have filled in the X's; every attempt starts from the template.
  const std::string original(path_template);
  return RetryInterrupted([&] {
    // The copy writes no terminator; the one already in path_template still fits because the
    // length is unchanged.
    original.copy(path_template, original.size());
    return holder->calls->mkstemp(path_template);
  });
}

int CloseFile(SystemCalls::Holder* holder, int fd) { return holder->calls->close(fd); }

}  // namespace zud
