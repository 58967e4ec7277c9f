#include "offline/search/unavailable_searcher.h"

#include "offline/search/index/feature_source.h"
#include "offline/search/index/feature_source_registry.h"

namespace zud {

// The registry has no shard, so the store's every read fails in the registry's Open with
// Status(kCodeFailure, 0) before any file is touched.
UnavailableSearcher::UnavailableSearcher()
    : store_(std::make_unique<FeatureStore>(std::make_unique<FeatureSourceFactory>(),
                                            std::make_unique<FeatureSourceRegistry>())) {}

UnavailableSearcher::~UnavailableSearcher() = default;

}  // namespace zud
