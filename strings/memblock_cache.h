// A block cache shared by the readers of one index, and the MemBlock kind that keeps one of its
// entries pinned for as long as the block lives.
//
// Every reader takes a reader number from the state (NewReaderNumber) and uses it as the third
// word of its keys, so readers never share entries. LookupOrLoadBlock hands out cached blocks;
// the cache's values are the loaded MemBlocks, deleted when they leave the cache.
//
// Thread-safe: every use of the cache and of the counter holds the state's mutex; a
// CachedMemBlock takes it only in its destructor.
#ifndef ZUD_STRINGS_MEMBLOCK_CACHE_H_
#define ZUD_STRINGS_MEMBLOCK_CACHE_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "strings/memblock.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/cache/lru_key_hashes.h"
#include "util/statusor.h"

namespace zud {

// Capacity of an index's block cache, in bytes of loaded blocks.
inline constexpr int64_t kBlockCacheCapacity = 4'194'304;

using BlockCache = DeletingLRUCache<LruWord3Key, MemBlock, LruWord3Hash>;

struct BlockCacheState {
  explicit BlockCacheState(int64_t capacity = kBlockCacheCapacity) : cache(capacity) {}
  // Clears the cache; every block handed out must be gone by now.
  ~BlockCacheState() {
    MutexLock lock(&mu);
    cache.Clear();
  }

  // The next reader's number.
  uint64_t NewReaderNumber() {
    MutexLock lock(&mu);
    return next_reader++;
  }

  Mutex mu;
  BlockCache cache ZUD_GUARDED_BY(mu);
  uint64_t next_reader ZUD_GUARDED_BY(mu) = 0;
};

// Views a cached block and keeps it pinned; its destructor releases it to the cache.
class CachedMemBlock final : public MemBlock {
 public:
  // `value` is pinned once for this block under `key` in `state`'s cache, which outlives it.
  CachedMemBlock(BlockCacheState* state, const LruWord3Key& key, MemBlock* value,
                 const PageLocker* locker = PosixPageLocker())
      : MemBlock(value->data(), value->length(), locker), state_(state), key_(key), value_(value) {}
  ~CachedMemBlock() override;

 private:
  BlockCacheState* state_;
  LruWord3Key key_;
  MemBlock* value_;
};

using BlockLoader = std::function<StatusOr<std::unique_ptr<MemBlock>>()>;

// The block cached under `key`, or on a miss the one `load` returns, cached with its length as
// units. Both happen under the state's mutex. A failed load is returned and nothing is cached;
// a load that yields no block is Status(kCodeFailure, 0).
StatusOr<std::unique_ptr<MemBlock>> LookupOrLoadBlock(BlockCacheState* state,
                                                      const LruWord3Key& key,
                                                      const BlockLoader& load);

}  // namespace zud

#endif  // ZUD_STRINGS_MEMBLOCK_CACHE_H_
