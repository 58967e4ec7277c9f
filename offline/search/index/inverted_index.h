// InvertedIndex: the lookup interface of a search index, served by one shard's index
// (ShardInvertedIndex) and by the index over all loaded shards (MultiShardIndex).
//
// A lookup appends to its output one (section name, posting iterator) pair per section that
// holds postings; it returns false when index data turned out damaged, and then appends
// nothing. A term or prefix that is not in the index is an OK answer with no output.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_INVERTED_INDEX_H_
#define ZUD_OFFLINE_SEARCH_INDEX_INVERTED_INDEX_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/posting_iterator.h"
#include "proto/search/document.pb.h"
#include "proto/search/inverted_index_stats.pb.h"

namespace zud {

using IndexStatsSection = lumo_zud_offline::search::InvertedIndexStatsProto::Section;
using IndexLookupOutput = std::vector<std::pair<std::string, std::unique_ptr<PostingIterator>>>;

// The statistics of every posting list, per section name and for all sections together.
struct IndexStatsAccumulator {
  std::map<std::string, IndexStatsSection> sections;
  IndexStatsSection all;
};

class InvertedIndex {
 public:
  virtual ~InvertedIndex() = default;

  // The postings of the stored term `term` in the named sections (every section when
  // `section_names` is empty).
  virtual bool LookupExact(const std::string& term, const std::vector<std::string>& section_names,
                           IndexLookupOutput* output) const = 0;
  // The postings of the terms longer than `prefix` that begin with it.
  virtual bool LookupPrefix(const std::string& prefix,
                            const std::vector<std::string>& section_names,
                            IndexLookupOutput* output) const = 0;
  // Both lookups at once; true when both are.
  virtual bool LookupExactAndPrefix(const std::string& term, const std::string& prefix,
                                    const std::vector<std::string>& section_names,
                                    IndexLookupOutput* exact_output,
                                    IndexLookupOutput* prefix_output) const = 0;
  // Sets *holds to whether the index may hold a term that begins with `prefix` (sections
  // aside): false only when it surely holds none, so lookups of such terms can be skipped.
  // Returns false when index data turned out damaged. This default knows nothing and says it
  // may.
  virtual bool MayHoldTermsBeginningWith(const std::string& prefix, bool* holds) const {
    *holds = true;
    return true;
  }
  // Everything the index holds about the document `key`, grouped by section.
  virtual lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t key) const = 0;
  // Adds every posting list of the index to `stats`.
  virtual void ComputeStats(IndexStatsAccumulator* stats) const = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_INVERTED_INDEX_H_
