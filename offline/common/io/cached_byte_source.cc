#include "offline/common/io/cached_byte_source.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zud {

CachedByteSource::CachedByteSource(BlockCacheState* cache, std::unique_ptr<ByteSource> inner,
                                   int64_t block_size)
    : cache_(cache),
      inner_(std::move(inner)),
      source_id_(cache->NewReaderNumber()),
      block_size_(block_size),
      size_(block_size > 0 ? inner_->Size() : -1) {}

std::unique_ptr<MemBlock> CachedByteSource::ReadRange(int64_t offset, int64_t n) {
  if (offset < 0 || n < 0) return nullptr;
  if (block_size_ <= 0) return Cached(offset, n);
  const int64_t size = size_;
  if (size < 0 || offset > size || n > size - offset) return nullptr;
  if (n == 0) return std::make_unique<StringMemBlock>(std::string());
  const int64_t first = offset / block_size_;
  const int64_t last = (offset + n - 1) / block_size_;
  auto block = [&](int64_t i) {
    const int64_t start = i * block_size_;
    return Cached(start, std::min(block_size_, size - start));
  };
  if (first == last) {
    std::shared_ptr<const MemBlock> whole = block(first);
    const int64_t from = offset - first * block_size_;
    if (whole == nullptr || from + n > static_cast<int64_t>(whole->length())) return nullptr;
    const char* data = whole->data() + from;
    return NewSharedMemoryBlock(std::move(whole), data, static_cast<size_t>(n));
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(n));
  for (int64_t i = first; i <= last; ++i) {
    const std::unique_ptr<MemBlock> piece = block(i);
    if (piece == nullptr) return nullptr;
    const int64_t start = i * block_size_;
    const int64_t from = std::max(offset, start) - start;
    const int64_t to = std::min(offset + n, start + static_cast<int64_t>(piece->length())) - start;
    if (to < from) return nullptr;
    bytes.append(piece->data() + from, static_cast<size_t>(to - from));
  }
  if (static_cast<int64_t>(bytes.size()) != n) return nullptr;
  return std::make_unique<StringMemBlock>(std::move(bytes));
}

std::unique_ptr<MemBlock> CachedByteSource::Cached(int64_t offset, int64_t n) {
  const LruWord3Key key{static_cast<uint64_t>(offset), static_cast<uint64_t>(n), source_id_};
  StatusOr<std::unique_ptr<MemBlock>> block =
      LookupOrLoadBlock(cache_, key, [&]() -> StatusOr<std::unique_ptr<MemBlock>> {
        std::unique_ptr<MemBlock> loaded = inner_->ReadRange(offset, n);
        if (loaded == nullptr) return Status(kCodeFailure, 0);
        return loaded;
      });
  if (!block.ok()) return nullptr;
  return block.ValueOrDie();
}

Status CachedByteSource::Read(int64_t offset, int64_t n, char* buf) {
  std::unique_ptr<MemBlock> block = ReadRange(offset, n);
  if (block == nullptr || static_cast<int64_t>(block->length()) != n || buf == nullptr) {
    return Status(kCodeFailure, 0);
  }
  std::memcpy(buf, block->data(), block->length());
  return Status();
}

}  // namespace zud
