#include "offline/search/index/multi_shard_index.h"

#include <map>
#include <utility>

#include "offline/search/index/seq_matcher.h"

namespace zud {
namespace {

// Appends `collected` to `output`, one pair per section name in name order.
void Merge(IndexLookupOutput *collected, IndexLookupOutput *output) {
  std::map<std::string, std::vector<std::unique_ptr<PostingIterator>>> by_name;
  for (auto &[name, iterator] : *collected)
    by_name[name].push_back(std::move(iterator));
  for (auto &[name, iterators] : by_name) {
    if (iterators.size() == 1) {
      output->emplace_back(name, std::move(iterators[0]));
    } else {
      output->emplace_back(
          name, std::make_unique<SeqMatcher>(std::move(iterators), ""));
    }
  }
}

} // namespace

MultiShardIndex::MultiShardIndex(
    std::vector<std::unique_ptr<InvertedIndex>> shards)
    : shards_(std::move(shards)) {}

bool MultiShardIndex::LookupExact(const std::string &term,
                                  const std::vector<std::string> &section_names,
                                  IndexLookupOutput *output) const {
  IndexLookupOutput collected;
  for (const auto &shard : shards_) {
    if (!shard->LookupExact(term, section_names, &collected))
      return false;
  }
  Merge(&collected, output);
  return true;
}

bool MultiShardIndex::LookupPrefix(
    const std::string &prefix, const std::vector<std::string> &section_names,
    IndexLookupOutput *output) const {
  IndexLookupOutput collected;
  for (const auto &shard : shards_) {
    if (!shard->LookupPrefix(prefix, section_names, &collected))
      return false;
  }
  Merge(&collected, output);
  return true;
}

bool MultiShardIndex::LookupExactAndPrefix(
    const std::string &term, const std::string &prefix,
    const std::vector<std::string> &section_names,
    IndexLookupOutput *exact_output, IndexLookupOutput *prefix_output) const {
  IndexLookupOutput exact;
  IndexLookupOutput prefixed;
  for (const auto &shard : shards_) {
    if (!shard->LookupExactAndPrefix(term, prefix, section_names, &exact,
                                     &prefixed)) {
      return false;
    }
  }
  Merge(&exact, exact_output);
  Merge(&prefixed, prefix_output);
  return true;
}

lumo_zud_offline::search::DocumentProto
MultiShardIndex::ReconstructDocument(uint64_t key) const {
  const uint64_t shard = key >> 48;
  if (shard >= shards_.size())
    return lumo_zud_offline::search::DocumentProto();
  return shards_[shard]->ReconstructDocument(key);
}

void MultiShardIndex::ComputeStats(IndexStatsAccumulator *stats) const {
  for (const auto &shard : shards_)
    shard->ComputeStats(stats);
}

} // namespace zud
