// The searcher's views of its index and feature store for the query machinery above them:
// IndexRestrictLookup answers the viewport boost node's restrict lookups from the index's
// restrict sections, and StoreAddressFeatures gives the address interpreter the features of
// the feature store.
//
// Both borrow what they view and only read it; they serve one request at a time, as the
// searcher does (the store locks itself).
#ifndef ZUD_OFFLINE_SEARCH_SEARCHER_ADAPTERS_H_
#define ZUD_OFFLINE_SEARCH_SEARCHER_ADAPTERS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/feature_store.h"
#include "offline/search/index/inverted_index.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/query/address_interpreter.h"
#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/viewport/viewport_boost_node.h"
#include "offline/search/viewport/viewport_covering.h"
#include "util/geometry/s2latlng.h"
#include "util/statusor.h"

namespace zud {

// Restrict values are terms of the index sections named after the restrict. Cell names nest
// by prefix (a cell's name begins with its parent's), so the range of one value [v, v] is the
// documents under v itself and those under the values that extend it: an exact and a prefix
// lookup. Each value is looked up only in the shards that hold some term beginning with the
// value's first kShardGuardLength bytes (for a cell name, its ancestor of the coarsest level a
// viewport covering uses), so the cells of one region's viewport skip every shard without
// features there. The index must outlive the lookup and its answers.
class IndexRestrictLookup final : public RestrictLookup {
 public:
  static constexpr size_t kShardGuardLength = ViewportCovering::kMinLevel + 1;

  explicit IndexRestrictLookup(const MultiShardIndex* index) : index_(index) {}

  bool LookupRestrictValue(const std::vector<std::string>& names, const std::string& value,
                           TermAnswer* out) const override;
  // Only one-value ranges: low != high answers false with nothing appended.
  bool LookupRestrictRange(const std::vector<std::string>& names, const std::string& low,
                           const std::string& high, TermAnswer* first,
                           TermAnswer* second) const override;

 private:
  const MultiShardIndex* index_;
};

// The store must outlive the adapter.
class StoreAddressFeatures final : public AddressFeatureSource {
 public:
  explicit StoreAddressFeatures(FeatureStore* store) : store_(store) {}

  // A null feature from the store is Status(kCodeFailure, 0).
  StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t doc_id) override;
  // The street of an anchor: the street document of its first house-number range (the ranges
  // name the street they lie on); an anchor without ranges is Status(kCodeFailure, 0).
  StatusOr<uint64_t> GetLinkedDocId(uint64_t doc_id) override;
  // The conflated addresses: the house numbers the feature knows with their points.
  std::map<int32_t, S2LatLng> KnownHouseNumbers(const Feature& feature) override;

 private:
  FeatureStore* store_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_SEARCHER_ADAPTERS_H_
