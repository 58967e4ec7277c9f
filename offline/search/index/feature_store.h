// FeatureStore: the searcher's features by document key. It keeps the recently used feature
// sources in an LRU cache keyed by shard and tile (the upper 32 bits of the key), opening one
// on a miss through the registry and the factory, and answers a repeated key with the feature
// it returned last.
//
// Thread-safe: every call holds the store's mutex, since the caches fill during reads.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_FEATURE_STORE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_FEATURE_STORE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/search/index/feature.h"
#include "offline/search/index/feature_source.h"
#include "offline/search/index/feature_source_registry.h"
#include "util/cache/simple_lru_cache.h"
#include "util/statusor.h"

namespace zud {

class FeatureStore {
 public:
  // The number of open feature sources the searcher keeps.
  static constexpr int64_t kSourceCacheEntries = 70;

  FeatureStore(std::unique_ptr<FeatureSourceFactory> factory,
               std::unique_ptr<FeatureSourceRegistry> registry,
               int64_t source_cache_entries = kSourceCacheEntries);
  FeatureStore(const FeatureStore&) = delete;
  FeatureStore& operator=(const FeatureStore&) = delete;
  virtual ~FeatureStore();

  // The feature of `key`. Failures of the registry, the factory and the source pass unchanged;
  // a source that failed to open is not cached, so a later call tries again.
  virtual StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t key);

  // The address operations of FeatureSource for the document `key`, through the same cache.
  StatusOr<std::vector<FieldList>> GetAddresses(uint64_t key);
  StatusOr<std::vector<FieldList>> GetAlternateAddresses(uint64_t key);
  StatusOr<uint64_t> GetTermSetDocument(uint64_t key);

  // The number of feature sources opened so far (cache misses that opened).
  int64_t sources_opened();

 private:
  class SourceCache : public SimpleLRUCache<uint32_t, FeatureSource> {
   public:
    using SimpleLRUCache::SimpleLRUCache;
    ~SourceCache() override { Clear(); }

   protected:
    void RemoveCallback(const uint32_t&, FeatureSource* value) override { delete value; }
  };

  // Runs `use` on the cached or newly opened source of `key`'s tile.
  template <typename Result, typename Use>
  StatusOr<Result> WithSource(uint64_t key, Use use) ZUD_REQUIRES(mutex_);

  Mutex mutex_;
  // The factory owns the string cache the sources read through: it is destroyed after them.
  const std::unique_ptr<FeatureSourceFactory> factory_;
  SourceCache sources_ ZUD_GUARDED_BY(mutex_);
  const std::unique_ptr<FeatureSourceRegistry> registry_;
  std::shared_ptr<const Feature> last_ ZUD_GUARDED_BY(mutex_);
  int64_t sources_opened_ ZUD_GUARDED_BY(mutex_) = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_FEATURE_STORE_H_
