#include "offline/common/io/cached_byte_source.h"

#include <cstring>

namespace zud {

CachedByteSource::CachedByteSource(BlockCacheState* cache, std::unique_ptr<ByteSource> inner)
    : cache_(cache), inner_(std::move(inner)), source_id_(cache->NewReaderNumber()) {}

std::unique_ptr<MemBlock> CachedByteSource::ReadRange(int64_t offset, int64_t n) {
  if (offset < 0 || n < 0) return nullptr;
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
