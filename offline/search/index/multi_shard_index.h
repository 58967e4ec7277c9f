// MultiShardIndex: the indexes of all loaded shards as one index. Each lookup is put to every
// shard in shard order; a section found in several shards gets one SeqMatcher over the shards'
// iterators (document keys begin with the shard number, so shard order is key order), and the
// output lists the sections in name order. A failing shard fails the whole lookup, and the
// outputs are left as they were.
//
// Narrowed(prefix) gives the same index without the shards that surely hold no term beginning
// with the prefix: lookups of terms that begin with it answer exactly as the whole index does,
// without reading those shards' dictionaries. Which shards hold a prefix is asked once and
// remembered (for the last kNarrowingMemoEntries prefixes asked), so a query over one region's
// cells stops paying for the dictionaries of every other region.
//
// Thread-safe: lookups only read the shards, and the memory of prefixes locks itself.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_MULTI_SHARD_INDEX_H_
#define ZUD_OFFLINE_SEARCH_INDEX_MULTI_SHARD_INDEX_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/port/mutex.h"
#include "offline/search/index/inverted_index.h"

namespace zud {

class MultiShardIndex final : public InvertedIndex {
 public:
  // How many prefixes' shard sets are remembered.
  static constexpr size_t kNarrowingMemoEntries = 1024;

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
  // Whether some shard may hold such a term (remembered as Narrowed remembers it).
  bool MayHoldTermsBeginningWith(const std::string& prefix, bool* holds) const override;
  // The document of the shard in bits 48 to 63 of `key`; empty for a shard not loaded.
  lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t key) const override;
  void ComputeStats(IndexStatsAccumulator* stats) const override;

  // The index over the shards that may hold a term beginning with `prefix`, in shard order,
  // borrowing them from this index (which must outlive it). Its lookups of terms and prefixes
  // that begin with `prefix` answer as this index's do; other lookups may miss documents. Null
  // when a shard's dictionary turned out damaged.
  std::unique_ptr<InvertedIndex> Narrowed(const std::string& prefix) const;

  size_t shard_count() const { return shards_.size(); }

 private:
  // Shards [i] set when shard i may hold the prefix; false on damage (nothing remembered).
  bool ShardsHolding(const std::string& prefix, std::vector<bool>* holding) const;

  std::vector<std::unique_ptr<InvertedIndex>> shards_;
  std::vector<const InvertedIndex*> all_;

  struct Holding {
    std::vector<bool> shards;
    std::list<std::string>::iterator recency;
  };
  mutable Mutex mu_;
  // Prefix -> the shards that may hold it; the prefixes, the latest asked first.
  mutable std::unordered_map<std::string, Holding> holding_ ZUD_GUARDED_BY(mu_);
  mutable std::list<std::string> recency_ ZUD_GUARDED_BY(mu_);
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_MULTI_SHARD_INDEX_H_
