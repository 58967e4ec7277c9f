// MultiShardIndex: the indexes of all loaded shards as one index. Each lookup is put to every
// shard in shard order; a section found in several shards gets one SeqMatcher over the shards'
// iterators (document keys begin with the shard number, so shard order is key order), and the
// output lists the sections in name order. A failing shard fails the whole lookup, and the
// outputs are left as they were.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_MULTI_SHARD_INDEX_H_
#define ZUD_OFFLINE_SEARCH_INDEX_MULTI_SHARD_INDEX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/inverted_index.h"

namespace zud {

class MultiShardIndex final : public InvertedIndex {
 public:
  // shards[i] is shard i.
  explicit MultiShardIndex(std::vector<std::unique_ptr<InvertedIndex>> shards);

  bool LookupExact(const std::string& term, const std::vector<std::string>& section_names,
                   IndexLookupOutput* output) const override;
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& section_names,
                    IndexLookupOutput* output) const override;
  bool LookupExactAndPrefix(const std::string& term, const std::string& prefix,
                            const std::vector<std::string>& section_names,
                            IndexLookupOutput* exact_output,
                            IndexLookupOutput* prefix_output) const override;
  // The document of the shard in bits 48 to 63 of `key`; empty for a shard not loaded.
  lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t key) const override;
  void ComputeStats(IndexStatsAccumulator* stats) const override;

  size_t shard_count() const { return shards_.size(); }

 private:
  std::vector<std::unique_ptr<InvertedIndex>> shards_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_MULTI_SHARD_INDEX_H_
