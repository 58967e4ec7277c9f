// The interfaces of block-wise transformations of stored bytes: BlockTransformer turns stored
// blocks into plain ones (decryption, digest verification), BlockEncryptor seals plain
// segments. Implementations keep state (cipher positions, counters) and are not reentrant;
// the users in this directory serialise their calls.
#ifndef ZUD_OFFLINE_COMMON_IO_BLOCK_TRANSFORMER_H_
#define ZUD_OFFLINE_COMMON_IO_BLOCK_TRANSFORMER_H_

#include <cstdint>

#include "util/status.h"
#include "util/statusor.h"

namespace zud {

class BlockTransformer {
 public:
  virtual ~BlockTransformer() = default;

  // Turns `input_length` stored bytes at `in` into `plain_length` plain bytes at `out` (which
  // may equal `in`); `plain_offset` is the position of the block's first plain byte in the
  // whole plain stream. Errors are Status(kCodeFailure, detail).
  virtual Status Transform(int64_t plain_offset, int64_t plain_length, int64_t input_length,
                           const char* in, char* out) = 0;
  // Stored bytes added to each block (0 or 16).
  virtual int Overhead() = 0;
  // Whether the stored stream is cut into independently transformed segments.
  virtual bool IsSegmented() = 0;
  // Plain bytes per block; 0 when the transformer sets none.
  virtual int32_t SegmentSize() = 0;
  // Called once when the stored stream has ended after `plain_length` plain bytes (skipped
  // blocks included); an error fails the reading stream. A verifier uses it to reject a file
  // that ends before all its blocks arrived.
  virtual Status AtEndOfStream(int64_t plain_length) { return Status(); }
};

class BlockEncryptor {
 public:
  virtual ~BlockEncryptor() = default;

  // Seals `plain_length` bytes at `in` into `out` (which may equal `in`), which has room for
  // `capacity` bytes; returns the sealed length.
  virtual StatusOr<int64_t> Transform(int64_t plain_length, const char* in, int64_t capacity,
                                      char* out) = 0;
  // Bytes added to each sealed segment (0 or 16).
  virtual int Overhead() = 0;
  // Plain bytes per segment from the encryptor's parameters; 0 when they set none.
  virtual int32_t SegmentSize() = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_BLOCK_TRANSFORMER_H_
