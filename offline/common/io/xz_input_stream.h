// XzInputStream: a zero-copy input stream that decodes .xz data (one stream or several
// concatenated) read from another zero-copy input stream, 64 KiB of output at a time.
//
// Next answers false both at the end of the data and on a decoding error; ok() tells them
// apart afterwards. The decoder refuses streams that need more than kMemoryLimit bytes of
// memory (a dictionary announced by untrusted data). One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_XZ_INPUT_STREAM_H_
#define ZUD_OFFLINE_COMMON_IO_XZ_INPUT_STREAM_H_

#include <lzma.h>

#include <cstdint>
#include <memory>

#include "serialization/zero_copy_stream.h"

namespace zud {

class XzInputStream : public ZeroCopyInputStream {
 public:
  static constexpr int kOutputBufferSize = 0x10000;
  // Enough for every standard preset (preset 9 needs 65 MiB).
  static constexpr uint64_t kMemoryLimit = uint64_t{128} << 20;
  // The status after a BackUp of more than was handed out.
  static constexpr int kBadBackUp = 11;

  // `input` is not owned and must outlive the stream.
  explicit XzInputStream(ZeroCopyInputStream* input);
  XzInputStream(const XzInputStream&) = delete;
  XzInputStream& operator=(const XzInputStream&) = delete;
  ~XzInputStream() override;

  bool Next(const void** data, int* size) override;
  // Gives back up to the bytes handed out from the current buffer; more kills the stream.
  void BackUp(int count) override;
  bool Skip(int count) override;
  // Bytes handed out so far (less those given back).
  int64_t ByteCount() const override;

  // True while healthy and after the normal end of the data; false after a decoding error, a
  // truncated stream, trailing garbage, the memory limit, or a bad BackUp.
  bool ok() const { return status_ == LZMA_OK || status_ == LZMA_STREAM_END; }
  // 0 while healthy, 1 at the end, otherwise the liblzma result or kBadBackUp.
  int status() const { return status_; }

 private:
  ZeroCopyInputStream* const input_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool initialized_ = false;
  int status_ = LZMA_OK;
  lzma_action action_ = LZMA_RUN;
  std::unique_ptr<uint8_t[]> buffer_;
  const uint8_t* read_position_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_XZ_INPUT_STREAM_H_
