#include "offline/search/viewport/candidate_selection.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zud {

namespace {

constexpr uint64_t kGroupShift = 32;

// Whether the document belongs to the boost's bucket: its restrict, moved up to the key,
// stands on it.
bool Belongs(const CandidateBoost& boost, uint64_t key) {
  if (boost.restrict == nullptr) return true;
  if (!boost.restrict->done() && boost.restrict->doc() < key) boost.restrict->Advance(key);
  return !boost.restrict->done() && boost.restrict->doc() == key;
}

}  // namespace

bool CandidateBucket::CouldTake(uint64_t key, double bound) const {
  if (capacity <= 0) return false;
  if (!full || std::isnan(bound)) return true;
  // A pair that is not better than the worst kept one is refused; a score at most the bound
  // is no better than the bound.
  return CandidateLess()(CandidatePair(key, bound), pairs.front());
}

void CandidateBucket::Offer(const CandidatePair& pair) {
  if (capacity <= 0) return;
  const CandidateLess less;
  if (!full) {
    pairs.push_back(pair);
    if (static_cast<int64_t>(pairs.size()) == capacity + 1) {
      // The heap's top is its worst pair.
      std::make_heap(pairs.begin(), pairs.end(), less);
      std::pop_heap(pairs.begin(), pairs.end(), less);
      pairs.pop_back();
      full = true;
    }
    return;
  }
  if (!less(pair, pairs.front())) return;
  std::pop_heap(pairs.begin(), pairs.end(), less);
  pairs.back() = pair;
  std::push_heap(pairs.begin(), pairs.end(), less);
}

void FlushCandidateBuckets(std::vector<CandidateBucket>* buckets, std::vector<uint64_t>* output) {
  std::set<uint64_t> keys;
  for (CandidateBucket& bucket : *buckets) {
    std::sort(bucket.pairs.begin(), bucket.pairs.end(), CandidateLess());
    for (const CandidatePair& pair : bucket.pairs) {
      if (static_cast<int64_t>(keys.size()) >= bucket.capacity) break;
      keys.insert(pair.first);
    }
    bucket.pairs.clear();
    bucket.full = false;
  }
  output->insert(output->end(), keys.begin(), keys.end());
}

std::vector<uint64_t> SelectCandidates(QueryNode* root, const std::vector<CandidateBoost>& boosts,
                                       bool per_group) {
  std::vector<CandidateBucket> buckets(boosts.size());
  int64_t capacity = 0;
  for (size_t i = 0; i < boosts.size(); ++i) {
    capacity += boosts[i].weight;
    buckets[i].capacity = capacity;
  }
  std::vector<uint64_t> output;
  std::vector<char> belongs(boosts.size());
  uint64_t group = 0;
  for (; !root->done(); root->Next()) {
    const uint64_t key = root->doc();
    if (per_group && (key >> kGroupShift) != group) {
      FlushCandidateBuckets(&buckets, &output);
      group = key >> kGroupShift;
    }
    // The document's buckets first (the restricts move forward either way), then its score
    // only when one of them could take it: decoding the score is most of a document's cost,
    // and once the buckets are full of high scores most documents cannot enter.
    const double bound = root->ScoreBound();
    bool wanted = false;
    for (size_t i = 0; i < boosts.size(); ++i) {
      belongs[i] = Belongs(boosts[i], key);
      if (belongs[i] && buckets[i].CouldTake(key, bound)) wanted = true;
    }
    if (!wanted) continue;
    const CandidatePair pair(key, root->Score());
    for (size_t i = 0; i < boosts.size(); ++i) {
      if (belongs[i]) buckets[i].Offer(pair);
    }
  }
  FlushCandidateBuckets(&buckets, &output);
  return output;
}

std::vector<uint64_t> SelectCandidates(AddressInterpreter& interpreter,
                                       const std::vector<CandidateBoost>& boosts, bool per_group) {
  return SelectCandidates(interpreter.GetQueryNode(), boosts, per_group);
}

StatusOr<std::unique_ptr<ScoredInterpretationIterator>> ExecuteInterpretations(
    AddressInterpreter& interpreter, bool suggest, const ViewportRanker* ranker,
    const DuplicateFeatureFilter* filter, const std::vector<uint64_t>& candidates) {
  if (candidates.empty()) return MakeScoredInterpretationIterator({});
  std::vector<RankedInterpretation> records;
  records.reserve(candidates.size());
  for (uint64_t key : candidates) {
    ZUD_ASSIGN_OR_RETURN(InterpretationSet set, interpreter.Interpret(key));
    std::vector<QueryInterpretation>& interpretations = set.interpretations;
    if (interpretations.empty()) continue;
    size_t best = 0;
    RankScore best_rank;
    for (size_t i = 0; i < interpretations.size(); ++i) {
      ZUD_ASSIGN_OR_RETURN(RankScore rank, ranker->Score(interpretations[i]));
      if (i == 0 || rank.total > best_rank.total) {
        best = i;
        best_rank = rank;
      }
    }
    records.push_back({std::move(interpretations[best]), best_rank});
  }

  CandidateMap map;
  for (const RankedInterpretation& record : records) {
    map.emplace(&record.interpretation, record.rank.total);
  }
  ZUD_RETURN_IF_ERROR(filter->Filter(suggest, &map));

  std::set<RankScore*> survivors;
  for (RankedInterpretation& record : records) {
    if (map.count(&record.interpretation) != 0) survivors.insert(&record.rank);
  }
  ZUD_RETURN_IF_ERROR(ranker->Adjust(&survivors));

  std::vector<ScoredInterpretation> scored;
  for (RankedInterpretation& record : records) {
    if (survivors.count(&record.rank) == 0) continue;
    scored.push_back({record.interpretation, record.rank.total});
  }
  return MakeScoredInterpretationIterator(std::move(scored));
}

}  // namespace zud
