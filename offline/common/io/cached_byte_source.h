// CachedByteSource: a ByteSource whose ranges come through a block cache shared by several
// sources (the readers of one index). Each source draws its own number from the cache state
// and keys its blocks by (offset, length, number), so sources never share entries; a miss reads
// the inner source and caches the block with its length as units.
//
// Thread-safe when the inner source is: the cache state's mutex guards every cache use.
#ifndef ZUD_OFFLINE_COMMON_IO_CACHED_BYTE_SOURCE_H_
#define ZUD_OFFLINE_COMMON_IO_CACHED_BYTE_SOURCE_H_

#include <cstdint>
#include <memory>

#include "offline/common/io/byte_source.h"
#include "strings/memblock_cache.h"

namespace zud {

class CachedByteSource : public ByteSource {
 public:
  // Owns `inner`; `cache` is shared and must outlive the source and every block it hands out.
  CachedByteSource(BlockCacheState* cache, std::unique_ptr<ByteSource> inner);

  // Copies the cached block of exactly [offset, offset + n); Status(kCodeFailure, 0) when the
  // block cannot be had, has another size, or buf is null.
  Status Read(int64_t offset, int64_t n, char* buf) override;
  // A block that keeps its cache entry pinned while it lives; null when the inner source has
  // no such range.
  std::unique_ptr<MemBlock> ReadRange(int64_t offset, int64_t n) override;
  int64_t Size() override { return inner_->Size(); }

 private:
  BlockCacheState* const cache_;
  const std::unique_ptr<ByteSource> inner_;
  const uint64_t source_id_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_CACHED_BYTE_SOURCE_H_
