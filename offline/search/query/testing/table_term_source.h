// TableTermSource: a test-only term source over an in-memory table of (field, word) ->
// documents with payloads. Exact lookups find a word's documents; prefix lookups the union of
// the documents of the longer words that begin with the prefix. Answers list the asked fields
// in name order, one node per field, and count the calls.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_TABLE_TERM_SOURCE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_TABLE_TERM_SOURCE_H_

#include <map>
#include <string>
#include <vector>

#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/query/testing/vector_restrict_node.h"

namespace zud {

class TableTermSource final : public TermSource {
 public:
  // Adds `doc` to `word` under `field` (a document added twice keeps its first payload).
  void Add(const std::string& field, const std::string& word, PayloadDoc doc);
  void Add(const std::string& field, const std::string& word, uint64_t doc) {
    Add(field, word, PayloadDoc{doc, 0.0f, false, {}});
  }

  bool LookupExact(const std::string& text, const std::vector<std::string>& names,
                   TermAnswer* out) override;
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& names,
                    TermAnswer* out) override;
  bool LookupExactAndPrefix(const std::string& text, const std::string& prefix,
                            const std::vector<std::string>& names, TermAnswer* exact,
                            TermAnswer* prefixed) override;

  bool fail = false;  // every lookup fails
  int calls = 0;

 private:
  void Answer(const std::string& text, bool prefix, const std::vector<std::string>& names,
              TermAnswer* out) const;

  // field -> word -> document -> payload
  std::map<std::string, std::map<std::string, std::map<uint64_t, PayloadDoc>>> table_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_TABLE_TERM_SOURCE_H_
