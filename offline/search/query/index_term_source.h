// IndexTermSource: the term source of the query grammar over a search index (one shard's or
// the index over all loaded shards). Each answer pair is a section's posting iterator as a
// restrict node; the index already gives one pair per section, in section-name order, joining
// the shards of a section into one sequence.
//
// The index must outlive the source and every node it hands out. Lookups only read the index,
// so a source may serve several queries one after another.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_INDEX_TERM_SOURCE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_INDEX_TERM_SOURCE_H_

#include <string>
#include <vector>

#include "offline/search/index/inverted_index.h"
#include "offline/search/query/term_lookup_cache.h"

namespace zud {

class IndexTermSource final : public TermSource {
 public:
  explicit IndexTermSource(const InvertedIndex* index) : index_(index) {}

  // False, with nothing appended, when the index finds its data damaged. An empty name list
  // asks for no field (the index itself would read it as every section).
  bool LookupExact(const std::string& text, const std::vector<std::string>& names,
                   TermAnswer* out) override;
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& names,
                    TermAnswer* out) override;
  bool LookupExactAndPrefix(const std::string& text, const std::string& prefix,
                            const std::vector<std::string>& names, TermAnswer* exact,
                            TermAnswer* prefixed) override;

 private:
  const InvertedIndex* index_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_INDEX_TERM_SOURCE_H_
