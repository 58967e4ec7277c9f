/*
 * Hands out cache entries as pinned blocks, loading them on a miss, and takes the pin back when a
 * block dies.
 */
#include "strings/memblock_cache.h"

#include <utility>

namespace zud {

CachedMemBlock::~CachedMemBlock() {
  // Must come before the release, after which the cache may delete the value and its storage.
  Unlock();
  MutexLock lock(&state_->mu);
  state_->cache.Release(key_, value_, true);
}

StatusOr<std::unique_ptr<MemBlock>> LookupOrLoadBlock(BlockCacheState* state,
                                                      const LruWord3Key& key,
                                                      const BlockLoader& load) {
  MutexLock lock(&state->mu);
  MemBlock* value = state->cache.Lookup(key);
  if (value == nullptr) {
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<MemBlock> loaded, load());
    // Checked before the insert, which reads the block's length.
    if (loaded == nullptr) return Status(kCodeFailure, 0);
    value = loaded.release();
    state->cache.Insert(key, value, static_cast<int64_t>(value->length()));
  }
  return std::unique_ptr<MemBlock>(std::make_unique<CachedMemBlock>(state, key, value));
}

}  // namespace zud
