// Sequential reading of a file as a zero-copy input stream: FileCopyingInput reads the file
// with pread at a running offset; FileInputStream puts the copying adaptor of the message
// runtime over it with a 64 KiB buffer. The first error (opening included) is kept and makes
// every later read fail. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_FILE_INPUT_STREAM_H_
#define ZUD_OFFLINE_COMMON_IO_FILE_INPUT_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/system_calls.h"
#include "serialization/zero_copy_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {

class FileCopyingInput : public CopyingInputStream {
 public:
  // Opens `path` read-only (OpenFileForReading: a path that names no regular file stores
  // kNotRegularFileError); a failure stores errno into *error. `holder` and `error` must
  // outlive the object.
  FileCopyingInput(std::string path, SystemCalls::Holder* holder, int* error);
  FileCopyingInput(const FileCopyingInput&) = delete;
  FileCopyingInput& operator=(const FileCopyingInput&) = delete;
  // Closes the file; a failing close stores errno into the error integer.
  ~FileCopyingInput() override;

  // Bytes read (0 at the end of the file), or -1 once an error is set.
  int Read(void* buffer, int size) override;
  // Advances by min(count, bytes left); -1 once an error is set.
  int Skip(int count) override;

 private:
  const std::string path_;
  SystemCalls::Holder* const holder_;
  int* const error_;
  int fd_ = -1;
  int64_t offset_ = 0;
};

class FileInputStream : public ZeroCopyInputStream {
 public:
  static constexpr int kDefaultBlockSize = 0x10000;

  FileInputStream(const std::string& path, int block_size, SystemCalls::Holder* holder);
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

  bool Next(const void** data, int* size) override { return adaptor_.Next(data, size); }
  void BackUp(int count) override { adaptor_.BackUp(count); }
  bool Skip(int count) override { return adaptor_.Skip(count); }
  int64_t ByteCount() const override { return adaptor_.ByteCount(); }

  // The errno of the first failure, 0 while none.
  int error() const { return error_; }

 private:
  int error_ = 0;
  FileCopyingInput input_;
  CopyingInputStreamAdaptor adaptor_;
};

// A stream over `path` with a `block_size`-byte buffer (0x10000 when below 1).
std::unique_ptr<FileInputStream> NewFileInputStream(
    const std::string& path, int block_size = FileInputStream::kDefaultBlockSize,
    SystemCalls::Holder* holder = SystemCalls::Default());

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_FILE_INPUT_STREAM_H_
