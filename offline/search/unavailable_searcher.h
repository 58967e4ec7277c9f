// UnavailableSearcher: the searcher the controller installs when no index could be loaded. It
// answers every request with OK and leaves the response as it was; its index finds nothing
// (every lookup answers false) and its feature store fails every read with
// Status(kCodeFailure, 0).
//
// Immutable; any thread.
#ifndef ZUD_OFFLINE_SEARCH_UNAVAILABLE_SEARCHER_H_
#define ZUD_OFFLINE_SEARCH_UNAVAILABLE_SEARCHER_H_

#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/feature_store.h"
#include "offline/search/index/inverted_index.h"
#include "offline/search/searcher.h"

namespace zud {

class UnavailableSearcher final : public Searcher, private InvertedIndex {
 public:
  UnavailableSearcher();
  ~UnavailableSearcher() override;

  Status Suggest(const RequestContext&, const zud::VelkinSuggestRequestProto&,
                 zud::VelkinSuggestResponseProto*, DebugData*) override {
    return Status();
  }
  Status Search(const RequestContext&, const zud::VelkinSearchRequestProto&,
                zud::VelkinSearchResponseProto*, DebugData*) override {
    return Status();
  }
  Status GetPlaceDetails(const RequestContext&, const zud::VelkinPlaceDetailsRequestProto&,
                         zud::VelkinPlaceDetailsResponseProto*) override {
    return Status();
  }
  Status GetLocationDetails(const RequestContext&, const zud::VelkinLocationDetailsRequestProto&,
                            zud::VelkinLocationDetailsResponseProto*) override {
    return Status();
  }
  Status ResolveWaypoints(const RequestContext&,
                          const lumo_zud_offline::search::WaypointRequestProto&,
                          lumo_zud_offline::search::WaypointResponseProto*) override {
    return Status();
  }

  // This object itself, seen as the empty index.
  const InvertedIndex& index() const override { return *this; }
  // A store without shards: every read fails with Status(kCodeFailure, 0).
  FeatureStore& feature_store() override { return *store_; }

 private:
  bool LookupExact(const std::string&, const std::vector<std::string>&,
                   IndexLookupOutput*) const override {
    return false;
  }
  bool LookupPrefix(const std::string&, const std::vector<std::string>&,
                    IndexLookupOutput*) const override {
    return false;
  }
  bool LookupExactAndPrefix(const std::string&, const std::string&,
                            const std::vector<std::string>&, IndexLookupOutput*,
                            IndexLookupOutput*) const override {
    return false;
  }
  lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t) const override {
    return {};
  }
  void ComputeStats(IndexStatsAccumulator*) const override {}

  std::unique_ptr<FeatureStore> store_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_UNAVAILABLE_SEARCHER_H_
