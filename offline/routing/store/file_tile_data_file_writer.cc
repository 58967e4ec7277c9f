/*
 * Appends slices to one payload file on disk and keeps the recorded length equal to the bytes that
 * were written whole. Open positions the descriptor at the end and passes the length found there
 * to the constructor. Write moves length_ forward only after a complete append and otherwise cuts
 * the file back through TruncateTo, which also rewinds the encryptor. Close gives up the
 * descriptor, after which Write and TruncateTo refuse to work.
 */
#include "offline/routing/store/file_tile_data_file_writer.h"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <utility>

#include "offline/common/io/retrying_calls.h"
#include "offline/routing/store/detail_codes.h"

namespace zud {

StatusOr<std::unique_ptr<FileTileDataFileWriter>> FileTileDataFileWriter::Open(
    const std::string& path, SystemCalls::Holder* holder) {
  const int fd = OpenRetrying(holder, path.c_str(), O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return Status(kCodeFailure, kStorePayloadOpenFailed);
  if (LseekRetrying(holder, fd, 0, SEEK_END) < 0) {
    CloseFile(holder, fd);
    return Status(kCodeFailure, kStorePayloadOpenFailed);
  }
  const int64_t length = LseekRetrying(holder, fd, 0, SEEK_CUR);
  if (length < 0) {
    CloseFile(holder, fd);
    return Status(kCodeFailure, kStorePayloadOpenFailed);
  }
  return std::unique_ptr<FileTileDataFileWriter>(
      new FileTileDataFileWriter(fd, length, path, holder));
}

FileTileDataFileWriter::FileTileDataFileWriter(int fd, int64_t length, std::string path,
                                               SystemCalls::Holder* holder)
    : fd_(fd), path_(std::move(path)), holder_(holder) {
  // length_ is a member of the base class, so it cannot stand in the initializer list.
  length_ = length;
}

FileTileDataFileWriter::~FileTileDataFileWriter() { Close(); }

bool FileTileDataFileWriter::Write(const char* data, int64_t n) {
  if (data == nullptr || n < 0 || fd_ < 0) return false;
  if (n == 0) return true;
  if (WriteFully(holder_, fd_, data, static_cast<size_t>(n)) != n) {
    // length_ has not moved yet, so this cuts off whatever part of the n bytes reached the file.
    TruncateTo(length_);
    return false;
  }
  length_ += n;
  return true;
}

bool FileTileDataFileWriter::TruncateTo(int64_t length) {
  if (fd_ < 0 || length < 0 || length > length_) return false;
  int result;
  do {
    result = holder_->calls->ftruncate(fd_, length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  length_ = length;
  if (encryptor() != nullptr && encryptor()->position() != length) {
    // The replacement is installed only after both seeks succeed, so a failure leaves the old
    // encryptor in place.
    auto rewound = std::make_unique<CtrEncryptor>(encryptor()->params());
    if (rewound->stream()->SeekTo(0).IsError() || rewound->Seek(length).IsError()) {
      return false;
    }
    set_encryptor(std::move(rewound));
  }
  return true;
}

bool FileTileDataFileWriter::Close() {
  if (fd_ < 0) return true;
  const bool closed = CloseFile(holder_, fd_) == 0;
  fd_ = -1;
  // The test is on the present length, so a file cut back to 0 bytes is deleted too.
  if (length_ == 0) UnlinkRetrying(holder_, path_.c_str());
  return closed;
}

}  // namespace zud
