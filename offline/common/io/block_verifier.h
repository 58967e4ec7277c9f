// BlockVerifier: the block transformer that checks each block of a downloaded file against
// its listed SHA-256 digest and passes it on unchanged. Block i covers plain bytes
// [i * block size, (i + 1) * block size); the last block may be shorter. Every failure is
// Status(kCodeFailure, 0): a wrong digest, a block beyond the list, a misaligned or oversized
// block, bad arguments, and a stream that ends before every listed block arrived. Not
// reentrant; one reading stream at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_BLOCK_VERIFIER_H_
#define ZUD_OFFLINE_COMMON_IO_BLOCK_VERIFIER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/common/io/block_transformer.h"
#include "util/status.h"

namespace zud {

class BlockVerifier : public BlockTransformer {
 public:
  // `block_digests[i]` is the 32-byte SHA-256 digest of block i.
  BlockVerifier(int32_t block_size, std::vector<std::string> block_digests)
      : block_size_(block_size), block_digests_(std::move(block_digests)) {}

  // Verifies in[0, input_length) as the block at `offset` and copies it to `out` (unless the
  // same buffer); `out` is untouched on failure.
  Status ProcessBlock(int64_t offset, int64_t output_length, int64_t input_length,
                      const uint8_t* input, uint8_t* output);
  int BlockOverhead() const { return 0; }
  int32_t BlockSize() const { return block_size_; }

  Status Transform(int64_t plain_offset, int64_t plain_length, int64_t input_length,
                   const char* in, char* out) override;
  int Overhead() override { return 0; }
  bool IsSegmented() override { return true; }
  int32_t SegmentSize() override { return block_size_; }
  // Fails unless the stream held exactly as many blocks as digests are listed.
  Status AtEndOfStream(int64_t plain_length) override;

 private:
  const int32_t block_size_;
  const std::vector<std::string> block_digests_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_BLOCK_VERIFIER_H_
