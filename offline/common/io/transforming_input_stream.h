// TransformingInputStream: a zero-copy input stream that reads another stream block by block
// and passes every block through a BlockTransformer (decryption, digest verification) in place
// before handing it out.
//
// Blocks are block size + overhead stored bytes (the last may be shorter); the block size is
// the transformer's SegmentSize, or 0x10000 when that is 0. Any failure (a transformer error,
// its refusal of the stream's end, a block with no plain bytes, a bad BackUp, a negative Skip) is sticky: Next answers false
// for ever and failed() is true. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_TRANSFORMING_INPUT_STREAM_H_
#define ZUD_OFFLINE_COMMON_IO_TRANSFORMING_INPUT_STREAM_H_

#include <cstdint>
#include <memory>

#include "offline/common/io/block_transformer.h"
#include "serialization/zero_copy_stream.h"
#include "util/status.h"

namespace zud {

class TransformingInputStream : public ZeroCopyInputStream {
 public:
  static constexpr int kDefaultBlockSize = 0x10000;

  // Owns `transformer`; `inner` is not owned and must outlive the stream.
  TransformingInputStream(std::unique_ptr<BlockTransformer> transformer,
                          ZeroCopyInputStream* inner);
  TransformingInputStream(const TransformingInputStream&) = delete;
  TransformingInputStream& operator=(const TransformingInputStream&) = delete;
  ~TransformingInputStream() override;

  bool Next(const void** data, int* size) override;
  // Accepted once after each Next, for at most the bytes it handed out.
  void BackUp(int count) override;
  // Whole blocks are skipped in the inner stream without being transformed.
  bool Skip(int count) override;
  // Plain bytes handed out, less those given back.
  int64_t ByteCount() const override {
    return plain_position_ - (block_length_ - read_position_);
  }

  bool failed() const { return failed_; }
  // The transformer's error when one failed the stream; else OK.
  const Status& transform_status() const { return transform_status_; }

 private:
  // Reads and transforms the next block; false at the end or on failure.
  bool Refill();

  ZeroCopyInputStream* const inner_;
  const std::unique_ptr<BlockTransformer> transformer_;
  const int overhead_;
  const int block_size_;
  std::unique_ptr<char[]> buffer_;
  const int64_t inner_start_;
  int block_length_ = 0;   // plain bytes of the current block
  int read_position_ = 0;  // the first byte of the block not yet handed out
  int last_returned_ = 0;  // bytes handed out by the last Next; 0 once backed up
  int64_t plain_position_ = 0;  // plain offset of the end of the current block
  bool failed_ = false;
  bool ended_ = false;
  Status transform_status_;
};

// The name the resource reader uses for the stream over a downloaded file.
using CachedBlockInputStream = TransformingInputStream;

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_TRANSFORMING_INPUT_STREAM_H_
