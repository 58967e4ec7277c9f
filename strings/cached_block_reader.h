// CachedBlockReader: reads the blocks of one source through a block cache shared with other
// readers. Each reader takes its own reader number from the shared state when it is made and
// uses it as the third word of its keys, so readers never share entries.
//
// Thread-safe as far as the shared cache goes (its mutex is held for every lookup and load);
// the source is called under that mutex, one load at a time.
#ifndef ZUD_STRINGS_CACHED_BLOCK_READER_H_
#define ZUD_STRINGS_CACHED_BLOCK_READER_H_

#include <cstdint>
#include <memory>

#include "strings/memblock.h"
#include "strings/memblock_cache.h"
#include "util/statusor.h"

namespace zud {

// Where a reader's blocks come from on a cache miss.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // The block named by the words (a, b), or the source's failure.
  virtual StatusOr<std::unique_ptr<MemBlock>> Load(uint64_t a, uint64_t b) = 0;
};

class CachedBlockReader {
 public:
  // `state` is shared and outlives the reader; `source` is owned (null allowed when the reader
  // never misses, though every miss then fails).
  CachedBlockReader(BlockCacheState* state, std::unique_ptr<BlockSource> source);
  CachedBlockReader(const CachedBlockReader&) = delete;
  CachedBlockReader& operator=(const CachedBlockReader&) = delete;
  // Deletes the source; the reader's entries stay in the shared cache until evicted.
  virtual ~CachedBlockReader();

  // The block (a, b), cached or loaded; it keeps its cache entry pinned while it lives.
  // Status(kCodeFailure, 0) when a miss finds no source; otherwise the source's failure.
  StatusOr<std::unique_ptr<MemBlock>> Read(uint64_t a, uint64_t b);

  uint64_t reader_number() const { return reader_number_; }

 private:
  BlockCacheState* state_;
  std::unique_ptr<BlockSource> source_;
  uint64_t reader_number_;
};

}  // namespace zud

#endif  // ZUD_STRINGS_CACHED_BLOCK_READER_H_
