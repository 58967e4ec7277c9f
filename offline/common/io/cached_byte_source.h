// CachedByteSource: a ByteSource whose ranges come through a block cache shared by several
// sources (the readers of one index). Each source draws its own number from the cache state
// and keys its blocks by (offset, length, number), so sources never share entries; a miss reads
// the inner source and caches the block with its length as units.
//
// With a block size, the cached blocks are the aligned blocks of that size (the last one
// shorter) and every range is served from the blocks it overlaps: over a deciphering source
// whose segments are that size, each segment is deciphered once for all the ranges that touch
// it, however the reader cuts its ranges.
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
  // `block_size` <= 0 caches the ranges as asked.
  CachedByteSource(BlockCacheState* cache, std::unique_ptr<ByteSource> inner,
                   int64_t block_size = 0);

  // Copies the cached block of exactly [offset, offset + n); Status(kCodeFailure, 0) when the
  // block cannot be had, has another size, or buf is null.
  Status Read(int64_t offset, int64_t n, char* buf) override;
  // A block that keeps its cache entry pinned while it lives (with a block size: a range within
  // one block; a longer one is a copy); null when the inner source has no such range.
  std::unique_ptr<MemBlock> ReadRange(int64_t offset, int64_t n) override;
  int64_t Size() override { return inner_->Size(); }

 private:
  // The cached range [offset, offset + n) of the inner source.
  std::unique_ptr<MemBlock> Cached(int64_t offset, int64_t n);

  BlockCacheState* const cache_;
  const std::unique_ptr<ByteSource> inner_;
  const uint64_t source_id_;
  const int64_t block_size_;
  // The inner size, taken once in block mode (the files read this way do not change).
  const int64_t size_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_CACHED_BYTE_SOURCE_H_
