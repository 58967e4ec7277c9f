// Test-only: one built shard of point features listed under their "fprint" bucket terms (and
// optionally under their own hexadecimal text), opened as the searcher opens its index and
// feature store.
#ifndef ZUD_OFFLINE_SEARCH_FINGERPRINT_SHARD_TEST_UTIL_H_
#define ZUD_OFFLINE_SEARCH_FINGERPRINT_SHARD_TEST_UTIL_H_

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/common/io/local_directory.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/searcher_request_helpers.h"
#include "offline/search/testing/shard_builder.h"
#include "offline/search/testing/shard_reader.h"
#include "testing/temp_directory.h"

namespace zud {

// Turns a list of points into a one-shard index on disk and opens it again for lookups. The
// constructor does all the work in a fixed order: points become features, the features become a
// shard in memory, the shard is written to the temporary directory, and the index and feature
// store are opened from there. A step that fails returns early and leaves the later pointers null.
// Callers therefore test ok() before they use index(), store() or Key().
struct FingerprintPoint {
  uint64_t fingerprint = 0;
  double lat_degrees = 0;
  double lng_degrees = 0;
  bool own_text_term = false;  // also listed under the fingerprint's own text
};

class FingerprintShard {
 public:
  explicit FingerprintShard(const std::vector<FingerprintPoint>& points) {
    if (dir_.path().empty()) return;
    std::vector<TestFeature> features;
    // Adds one feature per point in input order, which lets Key() take a position in `points`.
    for (const FingerprintPoint& point : points) {
      TestFeature feature;
      feature.fingerprint = point.fingerprint;
      feature.lat_degrees = point.lat_degrees;
      feature.lng_degrees = point.lng_degrees;
      feature.type = 0x21;
      for (const std::string& term : FingerprintBucketTerms(point.fingerprint)) {
        feature.index.push_back({"fprint", term, 1.0f, {}});
      }
      if (point.own_text_term) {
        // Room for the 16 hex digits of the largest 64-bit value and the terminating null. The
        // text is lowercase with no prefix or zero padding, so 0x0AB gives "ab".
        char own[24];
        std::snprintf(own, sizeof(own), "%" PRIx64, point.fingerprint);
        feature.index.push_back({"fprint", own, 1.0f, {}});
      }
      features.push_back(std::move(feature));
    }
    TestShardOptions options;
    options.name = "fprints";
    options.sections = {{"fprint", std::nullopt, lumo_zud_offline::search::NO_ATTACHMENT}};
    auto shard = BuildTestShard(features, options);
    if (!shard.ok()) return;
    shard_ = std::make_unique<TestShard>(std::move(shard.value()));
    LocalDirectory bulk(dir_.path(), SystemCalls::Default());
    if (!WriteTestShard(*shard_, &bulk).ok()) return;
    lumo_zud_offline::search::IndexDescriptorProto descriptor;
    AddTestShard(*shard_, &descriptor);
    // AddTestShard has to run first: the descriptor starts empty, and shards(0) reads an entry
    // from it.
    auto shard_descriptor = ReadTestShardDescriptor(&bulk, descriptor, descriptor.shards(0));
    if (!shard_descriptor.ok()) return;
    auto shard_index = OpenTestShardIndex(&bulk, descriptor, shard_descriptor.value(), 0);
    if (!shard_index.ok()) return;
    std::vector<std::unique_ptr<InvertedIndex>> shards;
    shards.push_back(std::move(shard_index.value()));
    index_ = std::make_unique<MultiShardIndex>(std::move(shards));
    auto store = OpenTestFeatureStore(dir_.path(), descriptor);
    // A failure here leaves index_ set and store_ null, which is why ok() tests both.
    if (store.ok()) store_ = std::move(store.value());
  }

  bool ok() const { return index_ != nullptr && store_ != nullptr; }
  const MultiShardIndex* index() const { return index_.get(); }
  FeatureStore* store() { return store_.get(); }
  // The document key of point `i`.
  uint64_t Key(size_t i) const { return shard_->Key(i, 0); }

 private:
  // Declared first and so destroyed last, after the store, index and shard.
  TempDirectory dir_;
  std::unique_ptr<TestShard> shard_;
  std::unique_ptr<MultiShardIndex> index_;
  std::unique_ptr<FeatureStore> store_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_FINGERPRINT_SHARD_TEST_UTIL_H_
