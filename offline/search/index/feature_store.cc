/*
 * Turns a document key into its shard and tile, runs one operation on that tile's source and hands
 * back the operation's own result or failure. The public calls take the mutex first, because
 * WithSource changes both the source cache and the open count. GetFeature also keeps its last
 * success, which lets a repeated key skip the source cache.
 */
#include "offline/search/index/feature_store.h"

#include <utility>

namespace zud {

FeatureStore::FeatureStore(std::unique_ptr<FeatureSourceFactory> factory,
                           std::unique_ptr<FeatureSourceRegistry> registry,
                           int64_t source_cache_entries)
    : factory_(std::move(factory)),
      sources_(source_cache_entries),
      registry_(std::move(registry)) {}

FeatureStore::~FeatureStore() = default;

// Lookup and Insert both leave the entry pinned, so the one Release below serves a hit and a miss
// alike. `use` must not keep the source past its return, since a released entry can be evicted and
// deleted.
template <typename Result, typename Use>
StatusOr<Result> FeatureStore::WithSource(uint64_t key, Use use) {
  // Key 0x0002000300000009 gives 0x00020003.
  const uint32_t shard_tile = static_cast<uint32_t>(key >> 32);
  FeatureSource* source = sources_.Lookup(shard_tile);
  if (source == nullptr) {
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file, registry_->Open(shard_tile));
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<FeatureSource> opened,
                         factory_->Create(std::move(file)));
    source = opened.release();
    sources_.Insert(shard_tile, source);
    // A tile that is opened again after its eviction counts again.
    ++sources_opened_;
  }
  StatusOr<Result> result = use(*source);
  sources_.Release(shard_tile, source);
  return result;
}

StatusOr<std::shared_ptr<const Feature>> FeatureStore::GetFeature(uint64_t key) {
  MutexLock lock(&mutex_);
  if (last_ != nullptr && last_->DocumentKey() == key) return last_;
  StatusOr<std::shared_ptr<const Feature>> feature =
      WithSource<std::shared_ptr<const Feature>>(
          key, [key](FeatureSource& source) { return source.GetFeature(key); });
  // A failure leaves the previous feature in place.
  if (feature.ok()) last_ = feature.value();
  return feature;
}

StatusOr<std::vector<FieldList>> FeatureStore::GetAddresses(uint64_t key) {
  MutexLock lock(&mutex_);
  return WithSource<std::vector<FieldList>>(
      key, [key](FeatureSource& source) { return source.GetAddresses(key); });
}

StatusOr<std::vector<FieldList>> FeatureStore::GetAlternateAddresses(uint64_t key) {
  MutexLock lock(&mutex_);
  return WithSource<std::vector<FieldList>>(
      key, [key](FeatureSource& source) { return source.GetAlternateAddresses(key); });
}

StatusOr<uint64_t> FeatureStore::GetTermSetDocument(uint64_t key) {
  MutexLock lock(&mutex_);
  return WithSource<uint64_t>(
      key, [key](FeatureSource& source) { return source.GetTermSetDocument(key); });
}

int64_t FeatureStore::sources_opened() {
  MutexLock lock(&mutex_);
  return sources_opened_;
}

}  // namespace zud
