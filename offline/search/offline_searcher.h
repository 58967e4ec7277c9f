// OfflineSearcher: the searcher over the shards of one index descriptor. It is built empty,
// filled once by LoadSearchShards and afterwards only read: the shard indexes behind one
// multi-shard index, their features behind one store, and the per-request machinery built over
// them (duplicate filter, address grammar, rankers, response filling, cached places).
//
// No lock of its own: the controller serialises the calls. The caches inside the feature store
// and the block cache lock themselves.
#ifndef ZUD_OFFLINE_SEARCH_OFFLINE_SEARCHER_H_
#define ZUD_OFFLINE_SEARCH_OFFLINE_SEARCHER_H_

#include <memory>
#include <utility>
#include <vector>

#include "offline/common/io/local_directory.h"
#include "offline/search/cached_places_source.h"
#include "offline/search/duplicate_feature_filter.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/index/shard_inverted_index.h"
#include "offline/search/query/address_grammar.h"
#include "offline/search/query/index_term_source.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/query/result_iterator.h"
#include "offline/search/results/response_filler.h"
#include "offline/search/searcher.h"
#include "offline/search/searcher_adapters.h"
#include "offline/search/searcher_request_helpers.h"
#include "offline/search/viewport/candidate_selection.h"
#include "offline/search/viewport/response_camera_builder.h"
#include "offline/search/viewport/viewport_ranker.h"
#include "offline/search/viewport/viewport_boost_node.h"
#include "proto/client/viewport_boost.h"
#include "proto/search/search_api_protos.pb.h"
#include "strings/memblock_cache.h"
#include "util/geometry/s2latlngrect.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

class OfflineSearcher;

// Opens every active shard of `index_descriptor` (descriptor, inverted index, feature sources)
// from `bulk` and builds the objects every request shares; the cached places file named by the
// descriptor ("places/data" only) is read from `secure`. Both directories move into the
// searcher. Called once per searcher, before any request.
//
// Ends at once with the lookup's status when a descriptor's key cannot be found (its
// resource id, then its file name), and with Status(kCodeFailure, 0) when an index or feature
// source id list is not of length one or names an unrecorded or unenciphered resource.
// Unreadable descriptors, indexes that do not open, feature sources the registry refuses and a
// bad cached places file are collected: the answer is then Status(kCodeFailure, 0) whose
// message joins their texts with ", ", the searcher holding the shared objects over the shards
// that did load. A shard whose file name or index id could leave its root fails as an
// unreadable one does.
//
// Each inverted index gets the term summary of its file (term_summary.h), built by a pass over
// the file's dictionary. With `reusable` given, the summaries and trie regions it kept of the
// same stored files are taken over instead, and afterwards it keeps those of this load, for
// the next one.
Status LoadSearchShards(OfflineSearcher* searcher, std::unique_ptr<LocalDirectory> secure,
                        std::unique_ptr<LocalDirectory> bulk,
                        const lumo_zud_offline::search::IndexDescriptorProto& index_descriptor,
                        ReusableIndexCache* reusable = nullptr);

class OfflineSearcher : public Searcher {
 public:
  // Weights of the candidate buckets: the user's surroundings, the map view, and the rest of
  // 100.
  static constexpr int32_t kSurroundingsWeight = 5;
  static constexpr int32_t kCameraWeight = 50;
  static constexpr int32_t kAllCandidates = 100;
  // The surroundings reach this far from the user's location.
  static constexpr double kSurroundingsMeters = 1000.0;
  static constexpr int32_t kMaxSuggestions = 10;
  static constexpr int32_t kMaxWaypoints = 10;

  // The cached hits and the index results of one query; either may be null.
  using QueryResults = std::pair<std::unique_ptr<std::vector<SearchHit>>,
                                 std::unique_ptr<ScoredInterpretationIterator>>;

  // All three are borrowed and must outlive the searcher; `boost_table` may be null (no
  // viewport scoring).
  OfflineSearcher(const QueryTokenizer* tokenizer, const ResponseCameraBuilder* cameras,
                  const ViewportBoostFunctionTable* boost_table);
  OfflineSearcher(const OfflineSearcher&) = delete;
  OfflineSearcher& operator=(const OfflineSearcher&) = delete;
  ~OfflineSearcher() override;

  Status Suggest(const RequestContext& context, const zud::VelkinSuggestRequestProto& request,
                 zud::VelkinSuggestResponseProto* response, DebugData* debug) override;
  Status Search(const RequestContext& context, const zud::VelkinSearchRequestProto& request,
                zud::VelkinSearchResponseProto* response, DebugData* debug) override;
  Status GetPlaceDetails(const RequestContext& context,
                         const zud::VelkinPlaceDetailsRequestProto& request,
                         zud::VelkinPlaceDetailsResponseProto* response) override;
  Status GetLocationDetails(const RequestContext& context,
                            const zud::VelkinLocationDetailsRequestProto& request,
                            zud::VelkinLocationDetailsResponseProto* response) override;
  Status ResolveWaypoints(const RequestContext& context,
                          const lumo_zud_offline::search::WaypointRequestProto& request,
                          lumo_zud_offline::search::WaypointResponseProto* response) override;

  // Valid once LoadSearchShards has run (whatever it answered).
  const InvertedIndex& index() const override { return *index_; }
  FeatureStore& feature_store() override { return *feature_store_; }

  // The cached hits (when the cached places match completely, alone) and the index results of
  // a search; both null when the index found no interpretation. `suggest_slot` only tells the
  // two identical cached-place searches apart.
  StatusOr<QueryResults> ExecuteQuery(const QueryContext& context,
                                      const zud::VelkinSearchRequestProto& request,
                                      bool suggest_slot, DebugData* debug);
  // The search results of ExecuteQuery, cached hits first.
  StatusOr<std::unique_ptr<SearchResultIterator>> RetrieveResults(
      const QueryContext& context, const zud::VelkinSearchRequestProto& request,
      DebugData* debug);

  // The loaded shards' numbers and priorities; null before loading.
  const ShardPriorityMap* shard_priorities() const { return shard_priorities_.get(); }
  const CachedPlacesSource* cached_places() const { return cached_places_.get(); }

 private:
  friend Status LoadSearchShards(OfflineSearcher*, std::unique_ptr<LocalDirectory>,
                                 std::unique_ptr<LocalDirectory>,
                                 const lumo_zud_offline::search::IndexDescriptorProto&,
                                 ReusableIndexCache*);

  // The user's surroundings: 1000 m about the context's location, empty without one.
  static S2LatLngRect Surroundings(const RequestContext& context);
  // The boost entries of a query; `nodes` keeps the restrict nodes they borrow.
  std::vector<CandidateBoost> BoostList(const S2LatLngRect& surroundings,
                                        const lumo_shared::geom::Camera* camera,
                                        std::vector<std::unique_ptr<QueryNode>>* nodes) const;
  std::unique_ptr<CameraViewport> ViewportScorer(const lumo_shared::geom::Camera* camera) const;
  StatusOr<std::unique_ptr<AddressInterpreter>> Interpreter(const TokenizedQuery& tokens,
                                                            const QueryContext& context);

  const QueryTokenizer* const tokenizer_;
  const ResponseCameraBuilder* const cameras_;
  const ViewportBoostFunctionTable* const boost_table_;

  // Released in reverse order: priorities and cached places first, directories last.
  std::unique_ptr<LocalDirectory> secure_;
  std::unique_ptr<LocalDirectory> bulk_;
  std::unique_ptr<BlockCacheState> block_cache_;
  std::unique_ptr<MultiShardIndex> index_;
  std::unique_ptr<FeatureStore> feature_store_;
  std::unique_ptr<IndexTermSource> term_source_;
  std::unique_ptr<IndexRestrictLookup> restricts_;
  // The boost nodes of the latest viewports, over `restricts_`.
  std::unique_ptr<ViewportBoostCache> boost_cache_;
  std::unique_ptr<StoreAddressFeatures> address_features_;
  std::unique_ptr<DuplicateFeatureFilter> duplicate_filter_;
  std::unique_ptr<AddressInterpreterFactory> grammar_factory_;
  std::unique_ptr<RankerFactory> ranker_factory_;
  std::unique_ptr<ResponseFiller> result_writer_factory_;
  std::unique_ptr<CachedPlacesSource> cached_places_;
  std::unique_ptr<ShardPriorityMap> shard_priorities_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_OFFLINE_SEARCHER_H_
