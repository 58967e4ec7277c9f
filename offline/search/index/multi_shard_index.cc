/*
 * Answers each lookup by asking a list of shards in turn, gathering their iterators locally and
 * merging them by section name into the caller's output. The whole index and the narrowed subset
 * share these helpers and differ in the shard pointers they pass. The subset's list comes from
 * ShardsHolding, which keeps a bounded memo of earlier answers under a lock: a map to find a
 * prefix and a list to choose which one to forget.
 */
#include "offline/search/index/multi_shard_index.h"

#include <map>
#include <utility>

#include "offline/search/index/seq_matcher.h"

namespace zud {
namespace {

using Shards = std::vector<const InvertedIndex*>;

// Appends `collected` to `output`, one pair per section name in name order.
void Merge(IndexLookupOutput* collected, IndexLookupOutput* output) {
  // The map sorts the names, while push_back keeps shard order within a name, so the joined
  // iterators run in key order. If shard 0 yields title and body and shard 2 yields title, the
  // output gets body as it came, then title over both.
  std::map<std::string, std::vector<std::unique_ptr<PostingIterator>>> by_name;
  for (auto& [name, iterator] : *collected) by_name[name].push_back(std::move(iterator));
  for (auto& [name, iterators] : by_name) {
    if (iterators.size() == 1) {
      output->emplace_back(name, std::move(iterators[0]));
    } else {
      output->emplace_back(name, std::make_unique<SeqMatcher>(std::move(iterators), ""));
    }
  }
}

bool LookupExactIn(const Shards& shards, const std::string& term,
                   const std::vector<std::string>& section_names, IndexLookupOutput* output) {
  // Shards write here and not to `output`, so a failure at a later shard leaves the caller no
  // partial result. Without shards the lookup succeeds and adds nothing.
  IndexLookupOutput collected;
  for (const InvertedIndex* shard : shards) {
    if (!shard->LookupExact(term, section_names, &collected)) return false;
  }
  Merge(&collected, output);
  return true;
}

bool LookupPrefixIn(const Shards& shards, const std::string& prefix,
                    const std::vector<std::string>& section_names, IndexLookupOutput* output) {
  IndexLookupOutput collected;
  for (const InvertedIndex* shard : shards) {
    if (!shard->LookupPrefix(prefix, section_names, &collected)) return false;
  }
  Merge(&collected, output);
  return true;
}

bool LookupExactAndPrefixIn(const Shards& shards, const std::string& term,
                            const std::string& prefix,
                            const std::vector<std::string>& section_names,
                            IndexLookupOutput* exact_output, IndexLookupOutput* prefix_output) {
  IndexLookupOutput exact;
  IndexLookupOutput prefixed;
  for (const InvertedIndex* shard : shards) {
    if (!shard->LookupExactAndPrefix(term, prefix, section_names, &exact, &prefixed)) {
      return false;
    }
  }
  // Both merges wait until every shard has answered, so neither output is filled when the lookup
  // fails.
  Merge(&exact, exact_output);
  Merge(&prefixed, prefix_output);
  return true;
}

// Some of a MultiShardIndex's shards, borrowed, in shard order.
class ShardSubset final : public InvertedIndex {
 public:
  explicit ShardSubset(Shards shards) : shards_(std::move(shards)) {}

  bool LookupExact(const std::string& term, const std::vector<std::string>& section_names,
                   IndexLookupOutput* output) const override {
    return LookupExactIn(shards_, term, section_names, output);
  }
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& section_names,
                    IndexLookupOutput* output) const override {
    return LookupPrefixIn(shards_, prefix, section_names, output);
  }
  bool LookupExactAndPrefix(const std::string& term, const std::string& prefix,
                            const std::vector<std::string>& section_names,
                            IndexLookupOutput* exact_output,
                            IndexLookupOutput* prefix_output) const override {
    return LookupExactAndPrefixIn(shards_, term, prefix, section_names, exact_output,
                                  prefix_output);
  }
  // Documents are reconstructed by the whole index; a subset knows too little.
  lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t) const override {
    // Positions in shards_ are not shard numbers: with shards 0 and 2 kept, shard 2 sits at
    // position 1, so the number in a key cannot index them.
    return lumo_zud_offline::search::DocumentProto();
  }
  void ComputeStats(IndexStatsAccumulator* stats) const override {
    for (const InvertedIndex* shard : shards_) shard->ComputeStats(stats);
  }

 private:
  const Shards shards_;
};

}  // namespace

MultiShardIndex::MultiShardIndex(std::vector<std::unique_ptr<InvertedIndex>> shards)
    : shards_(std::move(shards)) {
  all_.reserve(shards_.size());
  // Reads the member, since the constructor's parameter has been moved from. The pointers stay
  // valid while shards_ owns the indexes, and all_[i] is shard i.
  for (const auto& shard : shards_) all_.push_back(shard.get());
}

bool MultiShardIndex::LookupExact(const std::string& term,
                                  const std::vector<std::string>& section_names,
                                  IndexLookupOutput* output) const {
  return LookupExactIn(all_, term, section_names, output);
}

bool MultiShardIndex::LookupPrefix(const std::string& prefix,
                                   const std::vector<std::string>& section_names,
                                   IndexLookupOutput* output) const {
  return LookupPrefixIn(all_, prefix, section_names, output);
}

bool MultiShardIndex::LookupExactAndPrefix(const std::string& term, const std::string& prefix,
                                           const std::vector<std::string>& section_names,
                                           IndexLookupOutput* exact_output,
                                           IndexLookupOutput* prefix_output) const {
  return LookupExactAndPrefixIn(all_, term, prefix, section_names, exact_output, prefix_output);
}

bool MultiShardIndex::ShardsHolding(const std::string& prefix, std::vector<bool>* holding) const {
  {
    MutexLock lock(&mu_);
    auto it = holding_.find(prefix);
    if (it != holding_.end()) {
      // splice relinks the node without invalidating iterators, so the one stored in the map entry
      // stays good.
      recency_.splice(recency_.begin(), recency_, it->second.recency);
      *holding = it->second.shards;
      return true;
    }
  }
  // Asked outside the lock: the dictionaries lock their own reads. Two requests asking the
  // same new prefix at once both ask and find the same.
  std::vector<bool> shards(shards_.size());
  for (size_t i = 0; i < shards_.size(); ++i) {
    bool holds = true;
    if (!shards_[i]->MayHoldTermsBeginningWith(prefix, &holds)) return false;
    shards[i] = holds;
  }
  MutexLock lock(&mu_);
  // Another thread may have added the prefix while the lock was free. A second list node for it
  // would put list and map out of step, and a later eviction could erase an entry still in use.
  if (holding_.find(prefix) == holding_.end()) {
    if (holding_.size() >= kNarrowingMemoEntries) {
      // The map entry goes first because its key is read from the list node that pop_back
      // destroys.
      holding_.erase(recency_.back());
      recency_.pop_back();
    }
    // The node must be in front before begin() is stored as its place.
    recency_.push_front(prefix);
    holding_[prefix] = Holding{shards, recency_.begin()};
  }
  *holding = std::move(shards);
  return true;
}

bool MultiShardIndex::MayHoldTermsBeginningWith(const std::string& prefix, bool* holds) const {
  std::vector<bool> holding;
  if (!ShardsHolding(prefix, &holding)) return false;
  *holds = false;
  for (const bool h : holding) *holds = *holds || h;
  return true;
}

std::unique_ptr<InvertedIndex> MultiShardIndex::Narrowed(const std::string& prefix) const {
  std::vector<bool> holding;
  if (!ShardsHolding(prefix, &holding)) return nullptr;
  Shards shards;
  for (size_t i = 0; i < all_.size(); ++i) {
    if (holding[i]) shards.push_back(all_[i]);
  }
  // When no shard holds the prefix this is an index over nothing, whose lookups succeed without
  // results; null is kept for damage.
  return std::make_unique<ShardSubset>(std::move(shards));
}

lumo_zud_offline::search::DocumentProto MultiShardIndex::ReconstructDocument(uint64_t key) const {
  // Key 0x0002000000000007 belongs to shard 2, which is handed the whole key, shard bits included.
  const uint64_t shard = key >> 48;
  if (shard >= shards_.size()) return lumo_zud_offline::search::DocumentProto();
  return shards_[shard]->ReconstructDocument(key);
}

void MultiShardIndex::ComputeStats(IndexStatsAccumulator* stats) const {
  for (const auto& shard : shards_) shard->ComputeStats(stats);
}

}  // namespace zud
