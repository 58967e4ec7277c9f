// OffsetDecryptingInputStream: a zero-copy input stream that deciphers another stream with an
// unsegmented transformer (a counter-mode decrypter), chunk by chunk, at the absolute offset
// of each byte since the stream was made.
//
// Failures (a transformer error, a bad BackUp, a negative Skip) are sticky. On destruction
// the inner stream is backed up by the bytes taken from it but not handed out, so that a
// reader after this one starts where this one stopped. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_OFFSET_DECRYPTING_INPUT_STREAM_H_
#define ZUD_OFFLINE_COMMON_IO_OFFSET_DECRYPTING_INPUT_STREAM_H_

#include <cstdint>
#include <memory>

#include "offline/common/io/block_transformer.h"
#include "serialization/zero_copy_stream.h"
#include "util/status.h"

namespace zud {

class OffsetDecryptingInputStream : public ZeroCopyInputStream {
 public:
  static constexpr int kOutputBufferSize = 0x10000;

  // `inner` is not owned and must outlive the stream; `decrypter` is owned.
  OffsetDecryptingInputStream(ZeroCopyInputStream* inner,
                              std::unique_ptr<BlockTransformer> decrypter);
  OffsetDecryptingInputStream(const OffsetDecryptingInputStream&) = delete;
  OffsetDecryptingInputStream& operator=(const OffsetDecryptingInputStream&) = delete;
  ~OffsetDecryptingInputStream() override;

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override { return total_ + consumed_ - backed_up_; }

  bool failed() const { return failed_; }
  const Status& transform_status() const { return transform_status_; }

 private:
  ZeroCopyInputStream* const inner_;
  const std::unique_ptr<BlockTransformer> decrypter_;
  const char* chunk_ = nullptr;
  int chunk_size_ = 0;
  int consumed_ = 0;  // bytes of the chunk deciphered
  int64_t total_ = 0;  // bytes of earlier chunks
  std::unique_ptr<char[]> output_;
  int output_begin_ = 0;  // where the last chunk handed out starts in the buffer
  int last_output_ = 0;
  int backed_up_ = 0;
  bool failed_ = false;
  const int64_t inner_start_;
  Status transform_status_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_OFFSET_DECRYPTING_INPUT_STREAM_H_
