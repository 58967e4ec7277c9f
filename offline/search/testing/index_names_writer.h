// A test-only writer of a feature's index-names field: the keyless trie over the terms of the
// feature's names, in pre-order, then one entry per term in term order (its hit rank through
// the MinFixed coder, the value 1 in the gamma code that readers skip, its set of name
// indexes). The inverse of IndexNamesReader, built from the bit writer and integer sets only.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_INDEX_NAMES_WRITER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_INDEX_NAMES_WRITER_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "offline/search/index/hit_rank_coder.h"

namespace zud {

// One stored term: the names (by index) that hold it and its hit rank.
struct IndexNameEntry {
  std::string term;
  float hit_rank = 1.0f;
  std::set<uint32_t> names;  // not empty
};

// Term order: unsigned bytes, a string after every longer string that begins with it.
bool TermOrderLess(const std::string& a, const std::string& b);

// The entries of the terms of `names` (entry i lists the terms of name i), in term order,
// each term's hit rank taken from `hit_ranks` (1 when absent).
std::vector<IndexNameEntry> IndexNameEntries(const std::vector<std::vector<std::string>>& names,
                                             const std::map<std::string, float>& hit_ranks = {});

// The field of `entries` (distinct terms, any order); no entries give the empty field.
std::string WriteIndexNames(std::vector<IndexNameEntry> entries, const HitRankCoder& hit_ranks);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_INDEX_NAMES_WRITER_H_
