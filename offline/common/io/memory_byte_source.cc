/*
 * Serves ranges of one in-memory block, by copy in Read and as a view in ReadRange, both behind
 * the same bounds check.
 */
#include "offline/common/io/memory_byte_source.h"

#include <cstring>
#include <utility>

namespace zud {

std::unique_ptr<MemoryByteSource> MemoryByteSource::FromString(std::string bytes) {
  return std::make_unique<MemoryByteSource>(std::make_unique<StringMemBlock>(std::move(bytes)));
}

// An empty range inside the block succeeds without copying, yet still needs a non-null `buf`.
Status MemoryByteSource::Read(int64_t offset, int64_t n, char* buf) {
  if (buf == nullptr || !RangeInBounds(this, offset, n)) return Status(kCodeFailure, 0);
  if (n > 0) memcpy(buf, block_->data() + offset, static_cast<size_t>(n));
  return Status();
}

std::unique_ptr<MemBlock> MemoryByteSource::ReadRange(int64_t offset, int64_t n) {
  if (!RangeInBounds(this, offset, n)) return nullptr;
  return NewMemoryBlock(block_->data() + offset, static_cast<size_t>(n));
}

}  // namespace zud
