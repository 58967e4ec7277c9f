/*
 * Reads a file in order through pread, keeping its own offset instead of the descriptor's
 * position. The constructor can't return a failure, so it records errno in the shared error
 * integer, and Read and Skip check that integer before touching the descriptor. FileInputStream
 * owns the integer and lends it to its input.
 */
#include "offline/common/io/file_input_stream.h"

#include <algorithm>
#include <cerrno>

#include "offline/common/io/retrying_calls.h"

namespace zud {

FileCopyingInput::FileCopyingInput(std::string path, SystemCalls::Holder* holder, int* error)
    : path_(std::move(path)), holder_(holder), error_(error) {
  fd_ = OpenFileForReading(holder_, path_.c_str());
  if (fd_ < 0) *error_ = errno;
}

FileCopyingInput::~FileCopyingInput() {
  if (fd_ >= 0 && CloseFile(holder_, fd_) != 0) *error_ = errno;
}

int FileCopyingInput::Read(void* buffer, int size) {
  if (*error_ != 0) return -1;
  const int64_t got = PreadFully(holder_, fd_, buffer, static_cast<size_t>(size), offset_);
  if (got < 0) {
    *error_ = errno;
    return -1;
  }
  offset_ += got;
  return static_cast<int>(got);
}

int FileCopyingInput::Skip(int count) {
  if (*error_ != 0) return -1;
  const int64_t length = GetFileLength(holder_, fd_);
  if (length < 0) {
    *error_ = errno;
    return -1;
  }
  // Near the end the step shrinks: at offset 900 of 1000, Skip(300) advances 100. If the file has
  // shrunk below the offset, the step is 0, not negative.
  const int64_t step = std::max<int64_t>(0, std::min<int64_t>(count, length - offset_));
  offset_ += step;
  return static_cast<int>(step);
}

FileInputStream::FileInputStream(const std::string& path, int block_size,
                                 SystemCalls::Holder* holder)
    : input_(path, holder, &error_),
      adaptor_(&input_, block_size > 0 ? block_size : kDefaultBlockSize) {}

std::unique_ptr<FileInputStream> NewFileInputStream(const std::string& path, int block_size,
                                                    SystemCalls::Holder* holder) {
  return std::make_unique<FileInputStream>(path, block_size, holder);
}

}  // namespace zud
