// Candidate selection and interpretation ranking: SelectCandidates cuts the retrieval stream
// of a query down to at most 100 documents per flush, reserving places for documents in the
// user's surroundings (5) and in the map view (55 in all); ExecuteInterpretations interprets
// each candidate, keeps its best-ranked interpretation, lets the duplicate filter and the
// ranker prune the set, and yields the survivors best first.
//
// One query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_CANDIDATE_SELECTION_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_CANDIDATE_SELECTION_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "offline/search/duplicate_feature_filter.h"
#include "offline/search/query/address_interpreter.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/query/query_node.h"
#include "offline/search/query/result_iterator.h"
#include "offline/search/viewport/viewport_ranker.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// A document key (tile key in the upper 32 bits, document number in the lower) and its
// retrieval score.
using CandidatePair = std::pair<uint64_t, double>;

// a comes first: a higher score, or on equal scores a smaller key.
struct CandidateLess {
  bool operator()(const CandidatePair& a, const CandidatePair& b) const {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  }
};

// One entry of the boost list: the documents of `restrict` (all documents when null), and the
// share of the 100 places that the entry adds.
struct CandidateBoost {
  QueryNode* restrict = nullptr;  // borrowed; only moved forward
  int32_t weight = 0;
};

// The best pairs offered, as many as the capacity: a plain list until it overflows, then a
// heap whose top is the worst kept pair.
struct CandidateBucket {
  int64_t capacity = 0;
  std::vector<CandidatePair> pairs;
  bool full = false;

  void Offer(const CandidatePair& pair);
  // Whether Offer could keep a pair of `key` whose score is at most `bound` (a NaN bound
  // bounds nothing).
  bool CouldTake(uint64_t key, double bound) const;
};

// The candidates of the stream of `root` (walked to its end): one bucket per boost of
// capacity the running sum of the weights. A document that no bucket of its own could take,
// by the root's ScoreBound, is not scored. With `per_group`, the buckets are flushed whenever
// the tile key (upper 32 bits) changes. The output is the concatenation of the flushes.
std::vector<uint64_t> SelectCandidates(QueryNode* root, const std::vector<CandidateBoost>& boosts,
                                       bool per_group);
// The same over the interpreter's retrieval node.
std::vector<uint64_t> SelectCandidates(AddressInterpreter& interpreter,
                                       const std::vector<CandidateBoost>& boosts, bool per_group);

// Appends to `output`, in ascending key order, the keys that fill each bucket's capacity in
// turn from its best pairs (a key already taken counts once), and empties the buckets.
void FlushCandidateBuckets(std::vector<CandidateBucket>* buckets, std::vector<uint64_t>* output);

// An interpretation with what the ranker made of it.
struct RankedInterpretation {
  QueryInterpretation interpretation;
  RankScore rank;
};

// The survivors of `candidates`, best first. Any failure of the interpreter, the ranker or the
// filter is returned; nothing partial.
// The filter's candidate map is keyed by each record's interpretation, the record's first
// member, so address order is record order.
StatusOr<std::unique_ptr<ScoredInterpretationIterator>> ExecuteInterpretations(
    AddressInterpreter& interpreter, bool suggest, const ViewportRanker* ranker,
    const DuplicateFeatureFilter* filter, const std::vector<uint64_t>& candidates);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_CANDIDATE_SELECTION_H_
