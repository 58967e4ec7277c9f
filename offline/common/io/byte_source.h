// ByteSource: random-access reading of a file or of a transformed view of one.
//
// Implementations say whether they may be shared between threads; the decorators of this
// directory serialise their own state, the file source is stateless beyond its descriptor.
#ifndef ZUD_OFFLINE_COMMON_IO_BYTE_SOURCE_H_
#define ZUD_OFFLINE_COMMON_IO_BYTE_SOURCE_H_

#include <cstdint>
#include <memory>

#include "strings/memblock.h"
#include "util/status.h"

namespace zud {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Fills buf[0, n) with the bytes at `offset`. Errors are Status(kCodeFailure, detail), the
  // detail being the transformer's code where one produced the failure, else 0.
  virtual Status Read(int64_t offset, int64_t n, char* buf) = 0;

  // The n bytes at `offset` as a block that owns them, or null when the range is not inside
  // the source (RangeInBounds) or the read fails. The default reads them with Read.
  virtual std::unique_ptr<MemBlock> ReadRange(int64_t offset, int64_t n);

  // The number of bytes, or -1 when it cannot be known.
  virtual int64_t Size() = 0;

  // True when 0 <= offset < Size() and 0 <= n <= Size() - offset. An empty range at the end
  // (offset equal to the size) is out of bounds.
  static bool RangeInBounds(ByteSource* source, int64_t offset, int64_t n);
};

// A block over caller memory that must outlive it.
std::unique_ptr<MemBlock> NewMemoryBlock(const char* data, size_t size);

// A block over caller memory that keeps `owner` (whose storage holds the bytes) alive.
std::unique_ptr<MemBlock> NewSharedMemoryBlock(std::shared_ptr<const void> owner,
                                               const char* data, size_t size);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_BYTE_SOURCE_H_
