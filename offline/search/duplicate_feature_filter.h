// DuplicateFeatureFilter: reduces the scored interpretations of one query so that a feature is
// offered once. Interpretations that reach the same feature through the same terms collapse to
// the copy from the shard of higher priority (then the higher score); interpretations of one
// feature that differ in detail collapse to the best; an interpretation that attaches a
// high-precision postal code to a feature outside the 0xB1 family is dropped. In suggest mode
// on-street (kind 5) interpretations of different features survive side by side.
//
// The filter borrows the searcher's feature store and shard priorities and keeps no state
// between calls; a call runs on one thread (the store locks itself).
#ifndef ZUD_OFFLINE_SEARCH_DUPLICATE_FEATURE_FILTER_H_
#define ZUD_OFFLINE_SEARCH_DUPLICATE_FEATURE_FILTER_H_

#include <cstdint>
#include <functional>
#include <map>

#include "offline/search/index/feature_store.h"
#include "offline/search/query/query_interpretation.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// Shard number (the top 16 bits of a document key) to the shard's priority.
using ShardPriorityMap = std::map<uint16_t, uint64_t>;

// The callers' interpretation records, which lie in one array (so pointer order is array
// order, and that order decides ties), to their scores.
using CandidateMap = std::map<const QueryInterpretation*, double>;

// True when the first parse candidate is better than the second (the address interpreter's
// ParseCandidateLess).
using ParseCandidateOrder = std::function<bool(const ParseCandidate&, const ParseCandidate&)>;

// The fingerprints of the documents fetched during one call.
class FingerprintCache {
 public:
  explicit FingerprintCache(FeatureStore* store) : store_(store) {}

  // The fingerprint of `key`'s feature; a failed fetch passes its status and records nothing.
  StatusOr<uint64_t> Get(uint64_t key);
  void Record(uint64_t key, uint64_t fingerprint) { fingerprints_.emplace(key, fingerprint); }

 private:
  FeatureStore* const store_;
  std::map<uint64_t, uint64_t> fingerprints_;
};

class DuplicateFeatureFilter {
 public:
  // All three must outlive the filter.
  DuplicateFeatureFilter(FeatureStore* store, const ShardPriorityMap* priorities,
                         ParseCandidateOrder parse_less);
  DuplicateFeatureFilter(const DuplicateFeatureFilter&) = delete;
  DuplicateFeatureFilter& operator=(const DuplicateFeatureFilter&) = delete;
  virtual ~DuplicateFeatureFilter() = default;

  // Filters `candidates` in place. Interpretations of kinds other than 1 to 5 pass unchanged.
  // The first failing feature fetch ends the call with its status: during the postal-code check
  // the map lacks only the entries dropped so far; later it holds what the groups finished so
  // far kept (and the passed-through entries).
  virtual Status Filter(bool suggest, CandidateMap* candidates) const;

 private:
  uint64_t PriorityOf(uint64_t key) const;

  FeatureStore* const store_;
  const ShardPriorityMap* const priorities_;
  const ParseCandidateOrder parse_less_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_DUPLICATE_FEATURE_FILTER_H_
