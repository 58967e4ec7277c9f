#include "offline/common/io/byte_source.h"

#include <string>
#include <utility>

namespace zud {

bool ByteSource::RangeInBounds(ByteSource* source, int64_t offset, int64_t n) {
  const int64_t size = source->Size();
  return offset >= 0 && n >= 0 && offset < size && n <= size - offset;
}

std::unique_ptr<MemBlock> ByteSource::ReadRange(int64_t offset, int64_t n) {
  // The bounds come first, so that an untrusted length never sizes an allocation.
  if (!RangeInBounds(this, offset, n)) return nullptr;
  std::string bytes(static_cast<size_t>(n), '\0');
  if (Read(offset, n, bytes.data()).IsError()) return nullptr;
  return std::make_unique<StringMemBlock>(std::move(bytes));
}

std::unique_ptr<MemBlock> NewMemoryBlock(const char* data, size_t size) {
  return std::make_unique<BorrowedMemBlock>(data, size);
}

std::unique_ptr<MemBlock> NewSharedMemoryBlock(std::shared_ptr<const void> owner,
                                               const char* data, size_t size) {
  return std::make_unique<SharedMemBlock>(std::move(owner), data, size);
}

}  // namespace zud
