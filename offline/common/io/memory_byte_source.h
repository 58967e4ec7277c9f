// MemoryByteSource: a ByteSource over one memory block it owns (built-in data, whole files
// already read into memory). Immutable after construction; safe to share between threads.
#ifndef ZUD_OFFLINE_COMMON_IO_MEMORY_BYTE_SOURCE_H_
#define ZUD_OFFLINE_COMMON_IO_MEMORY_BYTE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/byte_source.h"
#include "strings/memblock.h"

namespace zud {

class MemoryByteSource : public ByteSource {
 public:
  // Owns `block`, which must not be null.
  explicit MemoryByteSource(std::unique_ptr<MemBlock> block) : block_(std::move(block)) {}

  // A source that owns a copy of `bytes`.
  static std::unique_ptr<MemoryByteSource> FromString(std::string bytes);

  // Copies the bytes when RangeInBounds(offset, n) holds and `buf` is not null; else
  // Status(kCodeFailure, 0). A zero-length read at the size is out of bounds.
  Status Read(int64_t offset, int64_t n, char* buf) override;
  // A view of exactly those bytes, valid while the source lives; null outside RangeInBounds.
  std::unique_ptr<MemBlock> ReadRange(int64_t offset, int64_t n) override;
  int64_t Size() override { return static_cast<int64_t>(block_->length()); }

 private:
  const std::unique_ptr<MemBlock> block_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_MEMORY_BYTE_SOURCE_H_
