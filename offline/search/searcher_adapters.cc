/*
 * Narrows the index to the shards that can hold a restrict value before asking them for it, and
 * reads features through the borrowed store. A missing feature becomes a failure in GetFeature, so
 * GetLinkedDocId can use what it gets without a null check.
 */
#include "offline/search/searcher_adapters.h"

#include <utility>

#include "offline/search/query/index_term_source.h"

namespace zud {

bool IndexRestrictLookup::LookupRestrictValue(const std::vector<std::string>& names,
                                              const std::string& value, TermAnswer* out) const {
  const std::unique_ptr<InvertedIndex> shards =
      index_->Narrowed(value.substr(0, kShardGuardLength));
  if (shards == nullptr) return false;
  // The source and the narrowed index die on return, so what lands in out may lean only on the
  // index behind index_.
  IndexTermSource source(shards.get());
  return source.LookupExact(value, names, out);
}

bool IndexRestrictLookup::LookupRestrictRange(const std::vector<std::string>& names,
                                              const std::string& low, const std::string& high,
                                              TermAnswer* first, TermAnswer* second) const {
  if (low != high) return false;
  const std::unique_ptr<InvertedIndex> shards = index_->Narrowed(low.substr(0, kShardGuardLength));
  if (shards == nullptr) return false;
  IndexTermSource source(shards.get());
  // Collected apart and moved over only after success: a failed lookup leaves first and second as
  // they were, and a successful one adds to what they already hold.
  TermAnswer exact;
  TermAnswer longer;
  if (!source.LookupExactAndPrefix(low, low, names, &exact, &longer)) return false;
  for (auto& pair : exact) first->push_back(std::move(pair));
  for (auto& pair : longer) second->push_back(std::move(pair));
  return true;
}

StatusOr<std::shared_ptr<const Feature>> StoreAddressFeatures::GetFeature(uint64_t doc_id) {
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store_->GetFeature(doc_id));
  if (feature == nullptr) return Status(kCodeFailure, 0);
  return feature;
}

StatusOr<uint64_t> StoreAddressFeatures::GetLinkedDocId(uint64_t doc_id) {
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, GetFeature(doc_id));
  const std::vector<NumberRangeRecord> ranges = feature->NumberRanges();
  // Document 0 counts as no street, even when later ranges name one.
  if (ranges.empty() || ranges.front().document == 0) return Status(kCodeFailure, 0);
  return ranges.front().document;
}

std::map<int32_t, S2LatLng> StoreAddressFeatures::KnownHouseNumbers(const Feature& feature) {
  return feature.ConflatedAddresses();
}

}  // namespace zud
