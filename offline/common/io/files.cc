/*
 * Wraps owned descriptors for exact positional reads and complete writes, turning short transfers
 * and system errors alike into one plain failure status.
 */
#include "offline/common/io/files.h"

#include "offline/common/io/retrying_calls.h"

namespace zud {

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) CloseFile(holder_, fd_);
}

Status ReadableFile::Read(int64_t offset, int64_t n, char* buf) {
  if (offset < 0 || n < 0 || (n > 0 && buf == nullptr)) return Status(kCodeFailure, 0);
  if (PreadFully(holder_, fd_, buf, static_cast<size_t>(n), offset) != n) {
    return Status(kCodeFailure, 0);
  }
  return Status();
}

int64_t ReadableFile::Size() { return GetFileLength(holder_, fd_); }

WritableFile::~WritableFile() { Close(); }

Status WritableFile::Write(const void* data, size_t n) {
  if (fd_ < 0) return Status(kCodeFailure, 0);
  if (WriteFully(holder_, fd_, data, n) != static_cast<int64_t>(n)) {
    return Status(kCodeFailure, 0);
  }
  return Status();
}

Status WritableFile::Close() {
  if (fd_ < 0) return Status();
  const int fd = fd_;
  // Forgetting the descriptor before closing it means that even a failed close isn't repeated by a
  // later Close or the destructor, when the number might belong to another file.
  fd_ = -1;
  if (CloseFile(holder_, fd) != 0) return Status(kCodeFailure, 0);
  return Status();
}

}  // namespace zud
