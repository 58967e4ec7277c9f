// Open files of a LocalDirectory: ReadableFile (a ByteSource over a descriptor) and
// WritableFile. Both own their descriptor and close it when destroyed. One thread at a time
// per object; ReadableFile::Read uses pread only, so concurrent reads are also safe.
#ifndef ZUD_OFFLINE_COMMON_IO_FILES_H_
#define ZUD_OFFLINE_COMMON_IO_FILES_H_

#include <cstddef>
#include <cstdint>

#include "offline/common/io/byte_source.h"
#include "offline/common/io/system_calls.h"
#include "util/status.h"

namespace zud {

class ReadableFile : public ByteSource {
 public:
  // Takes ownership of `fd` (-1 for none); `holder` must outlive the file.
  ReadableFile(int fd, SystemCalls::Holder* holder) : fd_(fd), holder_(holder) {}
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile() override;

  // Exactly n bytes at `offset`, else Status(kCodeFailure, 0) (negative offset or n, a failed
  // read, or the file ending first).
  Status Read(int64_t offset, int64_t n, char* buf) override;
  // fstat's size, or -1.
  int64_t Size() override;

  int fd() const { return fd_; }

 private:
  int fd_;
  SystemCalls::Holder* holder_;
};

class WritableFile {
 public:
  // Takes ownership of `fd` (-1 for none); `holder` must outlive the file.
  WritableFile(int fd, SystemCalls::Holder* holder) : fd_(fd), holder_(holder) {}
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;
  // Closes the file; the result is dropped (call Close to see it).
  virtual ~WritableFile();

  // All n bytes, else Status(kCodeFailure, 0); a closed file fails.
  virtual Status Write(const void* data, size_t n);
  // Closes the descriptor once; a failing close is Status(kCodeFailure, 0); closing a closed
  // file is OK.
  virtual Status Close();

 private:
  int fd_;
  SystemCalls::Holder* holder_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_FILES_H_
